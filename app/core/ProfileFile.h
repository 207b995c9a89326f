// A sectioned text file held in memory: header lines "[name]" open sections, every
// other line is an entry "key=value". Lookups take a default; changes are written
// back in the order the store holds them, so whatever a caller does not touch
// (other sections, other keys, blank lines, lines without "=") survives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Files.h"

class CProfileFile {
public:
    explicit CProfileFile(int32_t growStep);
    // Writes the file back when writeBackOnClose was given and a value changed (with a
    // backup copy first when backupOnClose was given), then clears. Never throws; a
    // failure is lost here, so callers that must report one call Write themselves.
    virtual ~CProfileFile();

    CProfileFile(const CProfileFile&) = delete;
    CProfileFile& operator=(const CProfileFile&) = delete;

    // Opens path for reading and writing, exclusively, and reads it whole. A store that
    // holds a file first writes its pending changes back (without backup) and clears.
    // False when the file cannot be opened (missing without createIfMissing, read-only,
    // held by someone else): the store is then empty. A read error that stops the
    // reading leaves what was read and still returns true; Status() tells it.
    // A file larger than the size limit, or one whose reading runs out of memory, is not
    // loaded either (false, an empty store, Status() tells why).
    bool Load(const std::string& path, bool writeBackOnClose, bool createIfMissing, bool ignoreCase,
              bool backupOnClose);

    // Load for reading only: the file must exist, may grant reading only, and is never
    // written back (a Write of changes fails and leaves the file alone). Held against
    // writers while it is read.
    bool LoadReadOnly(const std::string& path, bool ignoreCase);

    // The largest file Load takes, in bytes; no limit at construction.
    void SetSizeLimit(uint64_t bytes) { m_sizeLimit = bytes; }

    // The same parsing over bytes in memory: the store is cleared without writing back,
    // then holds the sections of text, with no file behind them.
    //
    // A UTF-8 byte-order mark at the very start (as some editors write one) is not part
    // of the first line; the written form puts it back in front.
    void LoadFromText(std::string_view text, bool ignoreCase = true);

    // The value of key in section, cut at its last ";"; defaultValue (uncut) when the
    // section or the key is missing.
    std::string GetValue(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;

    // Replaces the value of the last entry named key in the first section named section,
    // or appends the entry, adding the section at the end when it is missing.
    void SetValue(const std::string& section, const std::string& key, const std::string& value);

    // When a value changed, writes the whole store to the file through a temporary file
    // renamed over it, after copying the file to the numbered backup when makeBackup is
    // set. Returns the backup's path when one exists (made now or by an earlier write),
    // otherwise empty; Status() tells whether the file was written.
    std::string Write(bool makeBackup);

    // Forgets every section and the file; the flags and the backup name stay.
    void Clear();

    // The written form of the store: the bytes Write puts in the file.
    std::string WrittenText() const;

    // Outcome of the last Load or Write; success after a Write that had nothing to do.
    const platform::FileStatus& Status() const { return m_status; }

    bool IsModified() const { return m_modified != 0; }
    const std::string& Path() const { return m_path; }
    const std::string& BackupPath() const { return m_backupPath; }

private:
    using StringList = std::vector<std::string>;
    using SlotArray = std::vector<std::optional<StringList>>;

    int FindSection(const std::string& name) const;
    int FindKey(int section, const std::string& key) const;
    int Compare(const std::string& a, const std::string& b) const;
    void MakeBackupName();
    void CreateHead();
    int AddSection(const std::string& name);
    void EnlargeSlots();
    void Parse(std::string_view text);
    bool LoadFile(const std::string& path, platform::OpenMode mode);

    SlotArray m_keys;
    SlotArray m_values;
    std::vector<std::string> m_sectionNames;
    int32_t m_lastSection = 0;
    int32_t m_growStep;
    int32_t m_ignoreCase = 1;
    int32_t m_writeBackOnClose = 0;
    std::string m_backupPath;
    std::string m_path;
    int32_t m_backupOnClose = 0;
    int32_t m_modified = 0;
    platform::FileStatus m_status;
    uint64_t m_sizeLimit = platform::kNoSizeLimit;
    bool m_readOnly = false;       // loaded for reading only: never written
    bool m_byteOrderMark = false;  // the text began with a UTF-8 byte-order mark
};
