/*
 * Keeps a sectioned key=value text in memory and writes it back whole. Loading clears the store,
 * creates a nameless head section at index 0, then appends each line as a key and a value to the
 * latest section, a header line opening a new one. Lookups and edits find their place by linear
 * search, and an edit raises m_modified, without which Write leaves the disk alone. m_keys and
 * m_values run in parallel and may have spare slots at the end; the size of m_sectionNames tells
 * how many are in use.
 */
#include "ProfileFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>

#include "NumberText.h"

namespace {

// Letter case is folded for ASCII letters only: the bytes of a UTF-8 multibyte
// character are never folded, so such a character is always compared whole.
unsigned char FoldCase(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsHeader(std::string_view line) {
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

}  // namespace

CProfileFile::CProfileFile(int32_t growStep) : m_growStep(growStep) {}

CProfileFile::~CProfileFile() {
    try {
        // Must come before Clear, which drops the path and the sections that Write needs.
        if (m_writeBackOnClose) Write(m_backupOnClose != 0);
        Clear();
    } catch (...) {
        // Nothing may leave a destructor; the file on disk is whole either way.
    }
}

int CProfileFile::Compare(const std::string& a, const std::string& b) const {
    if (!m_ignoreCase) return a.compare(b);
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        // Going through unsigned char keeps bytes above 127 positive, so they sort after ASCII
        // whatever the signedness of char.
        const int ca = FoldCase(static_cast<unsigned char>(a[i]));
        const int cb = FoldCase(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca - cb;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int CProfileFile::FindSection(const std::string& name) const {
    // The first section of a given name wins, the opposite of FindKey. The head has an empty name,
    // so searching for "" finds it.
    for (int s = 0; s < static_cast<int>(m_sectionNames.size()); ++s) {
        if (Compare(m_sectionNames[s], name) == 0) return s;
    }
    return -1;
}

int CProfileFile::FindKey(int section, const std::string& key) const {
    const StringList& keys = *m_keys[section];
    // Searched from the end, so the last of duplicate keys wins: after "a=1" and "a=2", both
    // reading and setting act on the second.
    for (int j = static_cast<int>(keys.size()) - 1; j >= 0; --j) {
        if (Compare(keys[j], key) == 0) return j;
    }
    return -1;
}

void CProfileFile::EnlargeSlots() {
    // A grow step below 1 would never make room for the next section.
    const size_t step = static_cast<size_t>(std::max<int32_t>(m_growStep, 1));
    // Only slots are added here; each stays without a list until CreateHead or AddSection emplaces
    // one.
    m_keys.resize(m_keys.size() + step);
    m_values.resize(m_values.size() + step);
}

void CProfileFile::CreateHead() {
    m_keys.clear();
    m_values.clear();
    EnlargeSlots();
    // The head receives the lines that stand before the first header, so it must exist before
    // Parse runs.
    m_keys[0].emplace();
    m_values[0].emplace();
    m_sectionNames.assign(1, std::string());
    m_lastSection = 0;
}

int CProfileFile::AddSection(const std::string& name) {
    ++m_lastSection;
    // With a grow step of 4, CreateHead makes slots 0..3; the fourth section added gets index 4
    // and grows them to 8.
    if (static_cast<size_t>(m_lastSection) >= m_keys.size()) EnlargeSlots();
    m_keys[m_lastSection].emplace();
    m_values[m_lastSection].emplace();
    m_sectionNames.push_back(name);
    return m_lastSection;
}

void CProfileFile::Parse(std::string_view text) {
    m_byteOrderMark = text.substr(0, kByteOrderMark.size()) == kByteOrderMark;
    size_t start = m_byteOrderMark ? kByteOrderMark.size() : 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        std::string_view line =
            end == std::string_view::npos ? text.substr(start) : text.substr(start, end - start);
        // A carriage return is dropped only as part of a CR LF pair; on a last line without a line
        // feed it stays in the text.
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // A final line feed puts start at the end of the text, so no extra empty line is stored
        // after it.
        start = end == std::string_view::npos ? text.size() : end + 1;

        // The brackets must be the very first and last characters: "[a] " with a trailing blank is
        // stored as an entry.
        if (IsHeader(line)) {
            AddSection(std::string(line.substr(1, line.size() - 2)));
            continue;
        }
        // The split is at the first equals sign, so "a=b=c" gives key "a" and value "b=c". Without
        // one, the whole line becomes the key, with an empty value.
        const size_t equals = line.find('=');
        m_keys[m_lastSection]->emplace_back(line.substr(0, equals));
        m_values[m_lastSection]->emplace_back(
            equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1));
    }
}

bool CProfileFile::Load(const std::string& path, bool writeBackOnClose, bool createIfMissing,
                        bool ignoreCase, bool backupOnClose) {
    // Pending changes of the file held so far are written, without a backup, before Clear discards
    // them.
    if (!m_path.empty()) Write(false);
    Clear();
    m_ignoreCase = ignoreCase ? 1 : 0;
    m_writeBackOnClose = writeBackOnClose ? 1 : 0;
    m_backupOnClose = backupOnClose ? 1 : 0;
    return LoadFile(path, createIfMissing ? platform::OpenMode::kCreateIfMissing
                                          : platform::OpenMode::kExisting);
}

bool CProfileFile::LoadReadOnly(const std::string& path, bool ignoreCase) {
    if (!m_path.empty()) Write(false);
    Clear();
    m_ignoreCase = ignoreCase ? 1 : 0;
    m_writeBackOnClose = 0;
    m_backupOnClose = 0;
    if (!LoadFile(path, platform::OpenMode::kReadOnly)) return false;
    // Set after loading because Clear lowers the flag; from here on Write refuses modified
    // contents with EACCES.
    m_readOnly = true;
    return true;
}

bool CProfileFile::LoadFile(const std::string& path, platform::OpenMode mode) {
    platform::ExclusiveFile file;
    m_status = file.Open(path, mode);
    if (!m_status.ok()) return false;
    std::string contents;
    m_status = file.ReadAll(contents, m_sizeLimit);
    file.Close();
    // A file over the limit, or one that memory cannot hold, is refused whole: nothing of
    // it was kept. Any other read error keeps what was read.
    if (m_status.error == EFBIG || m_status.error == ENOMEM) return false;

    try {
        CreateHead();
        Parse(contents);
    } catch (const std::bad_alloc&) {
        // Parsing may have stopped halfway, so the partial sections are dropped.
        Clear();
        m_status = platform::FileStatus::Failure(ENOMEM, "lecture de", path);
        return false;
    }
    // Set only once parsing has succeeded: after a failed load the path stays empty, and Write has
    // no file to replace.
    m_path = path;
    // A backup name made for another file would have this file's copy replace that
    // file's backup; it is kept only for the file it was made for.
    if (!m_backupPath.empty() && m_backupPath.substr(0, m_backupPath.rfind('.')) != m_path) {
        m_backupPath.clear();
    }
    return true;
}

void CProfileFile::LoadFromText(std::string_view text, bool ignoreCase) {
    // This also empties the path, so text loaded this way can be read and edited, but Write
    // reports ENOENT once it is modified.
    Clear();
    m_ignoreCase = ignoreCase ? 1 : 0;
    CreateHead();
    Parse(text);
    m_status = platform::FileStatus::Success();
}

std::string CProfileFile::GetValue(const std::string& section, const std::string& key,
                                   const std::string& defaultValue) const {
    const int s = FindSection(section);
    if (s < 0) return defaultValue;
    const int k = FindKey(s, key);
    if (k < 0) return defaultValue;
    const std::string& value = (*m_values[s])[k];
    // The cut is at the last semicolon: "5;mm;x" yields "5;mm". Blanks before it are kept.
    const size_t comment = value.rfind(';');
    return comment == std::string::npos ? value : value.substr(0, comment);
}

void CProfileFile::SetValue(const std::string& section, const std::string& key,
                            const std::string& value) {
    // A store without any section (never loaded, or its file failed to open) starts
    // from an empty head, so the values are held and can be read back.
    if (m_sectionNames.empty()) CreateHead();
    int s = FindSection(section);
    if (s < 0) {
        m_modified = 1;
        s = AddSection(section);
    }
    // These references are taken after AddSection, which may resize the slot vectors and would
    // leave earlier ones dangling.
    StringList& keys = *m_keys[s];
    StringList& values = *m_values[s];
    const int k = FindKey(s, key);
    if (k < 0) {
        m_modified = 1;
        keys.push_back(key);
        values.push_back(value);
        return;
    }
    // The stored value is compared and replaced with its trailing comment: setting "5" over "5;mm"
    // counts as a change and removes ";mm".
    if (Compare(values[k], value) != 0) m_modified = 1;
    values[k] = value;
}

std::string CProfileFile::WrittenText() const {
    std::string text;
    if (m_byteOrderMark) text += kByteOrderMark;
    // Bounded by the names, not by the slots, since spare slots hold no list to dereference.
    for (size_t s = 0; s < m_sectionNames.size(); ++s) {
        if (!m_sectionNames[s].empty()) {
            text += '[';
            text += m_sectionNames[s];
            text += "]\r\n";
        }
        const StringList& keys = *m_keys[s];
        const StringList& values = *m_values[s];
        for (size_t j = 0; j < keys.size(); ++j) {
            text += keys[j];
            // An entry with an empty key is written as its value alone, so a blank line comes out
            // blank again.
            if (!keys[j].empty()) text += '=';
            text += values[j];
            text += "\r\n";
        }
    }
    return text;
}

void CProfileFile::MakeBackupName() {
    // Only a point of the file's own name starts the extension, not one of a folder.
    const size_t slash = m_path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = m_path.rfind('.');
    const std::string stem =
        dot == std::string::npos || dot < nameStart ? m_path : m_path.substr(0, dot);
    int32_t highest = 0;
    for (const std::string& name : platform::FindFiles(stem + "*.*")) {
        // The last three characters are read as a number, and an extension such as "ini" counts as
        // 0. If "conf.ini" and "conf.ini.007" are found, highest is 7 and the new backup is
        // "conf.ini.008".
        const std::string last = name.size() > 3 ? name.substr(name.size() - 3) : name;
        highest = std::max(highest, ParseDecimal(last));
    }
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%.3d", static_cast<int>(highest + 1));
    m_backupPath = m_path + suffix;
}

std::string CProfileFile::Write(bool makeBackup) {
    // Tested first, so an unmodified store reports success even without a path or when read-only.
    if (!m_modified) {
        m_status = platform::FileStatus::Success();
        return std::string();
    }
    if (m_path.empty()) {
        m_status = {ENOENT, "écriture : aucun fichier n'est chargé", "aucun fichier n'est chargé"};
        return std::string();
    }
    if (m_readOnly) {
        m_status = platform::FileStatus::Failure(EACCES, "écriture de", m_path,
                                                 "fichier ouvert en lecture seule");
        return std::string();
    }
    if (makeBackup) {
        // The name is chosen once and then reused, so later backups of the same file go to the
        // same copy.
        if (m_backupPath.empty()) MakeBackupName();
        // The backup is a courtesy: a failed copy does not stop the write.
        platform::CopyFile(m_path, m_backupPath);
    }
    m_status = platform::ReplaceFile(m_path, WrittenText());
    if (!m_status.ok()) return std::string();
    // Existence is checked because the copy may have failed. A backup from an earlier write is
    // also returned, even when makeBackup is false.
    return !m_backupPath.empty() && platform::FileExists(m_backupPath) ? m_backupPath
                                                                       : std::string();
}

void CProfileFile::Clear() {
    m_keys.clear();
    m_values.clear();
    m_sectionNames.clear();
    m_lastSection = 0;
    // m_backupPath is not reset here; LoadFile compares it with the next path and decides whether
    // it still applies.
    m_path.clear();
    m_modified = 0;
    m_readOnly = false;
    m_byteOrderMark = false;
}
