// File access for the program's file commands, over POSIX.
//
// Every operation that can fail returns a FileStatus: the errno value, the reason in
// French and a French text naming the file and the reason, ready for a message box.
// Only regular files are ever opened: a named pipe, a device, a socket or a folder is
// refused before it is opened, so that nothing waits on it or reads it without end.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace platform {

struct FileStatus {
    int error = 0;       // errno value; 0 when the operation succeeded
    std::string detail;  // French, e.g. "ouverture de « a.cal » : accès refusé"
    std::string reason;  // French, the reason alone, e.g. "accès refusé"

    bool ok() const { return error == 0; }
    static FileStatus Success() { return {}; }
    // action is a French noun phrase ("ouverture de", "écriture de"...), path the file
    // concerned; the reason is that of the errno value.
    static FileStatus Failure(int error, const std::string& action, const std::string& path);
    // The same with a reason of the caller's, for what no errno value tells (a named pipe
    // where a file was expected, a file too large).
    static FileStatus Failure(int error, const std::string& action, const std::string& path,
                              const std::string& reason);
};

// The reason of an errno value in French ("accès refusé", "disque plein"...). Every value
// gets a French text; one that no file operation is known to give is called unexpected
// and keeps its number.
std::string DescribeFileError(int error);

enum class OpenMode {
    kExisting,         // reading and writing; the file must exist
    kCreateIfMissing,  // reading and writing; a missing file is created empty, an existing
                       // one is not truncated
    kReadOnly,         // reading only; the file must exist and may grant reading only
};

// Opens path with the open flags given (O_CLOEXEC and O_NOCTTY added, 0666 for a file
// that O_CREAT makes) only when it names a regular file, links followed, or nothing yet.
// Anything else is never opened, and a name given to something else meanwhile is caught
// on the descriptor. Returns the descriptor, whose reads wait as usual, with info its
// status. Otherwise -1: when the path names no regular file, info.st_mode tells what it
// is and errno is EISDIR for a folder, ENXIO for anything else; when the system refused,
// info.st_mode is 0 and errno tells why.
int OpenRegular(const std::string& path, int flags, struct stat& info);

// No limit on the bytes ReadAll takes.
inline constexpr uint64_t kNoSizeLimit = std::numeric_limits<uint64_t>::max();

// A regular file held against other writers. Opened for reading and writing, it is held
// exclusively: a second ExclusiveFile on the same file fails while this one is open, from
// this process too (flock, non-blocking). Opened for reading only, it shares its hold
// with other readers and keeps writers out. For reading and writing, a read-only file
// (one whose mode grants writing to nobody) cannot be opened, not even by root: such a
// file is left alone as the read-only attribute of the original platform made it.
// Anything but a regular file (folder, named pipe, device, socket), also behind a
// symbolic link, is refused without being opened.
class ExclusiveFile {
public:
    ExclusiveFile() = default;
    ~ExclusiveFile();
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    FileStatus Open(const std::string& path, OpenMode mode);
    // Reads from the start to the end. A file larger than maxBytes is refused before
    // anything is read or allocated (EFBIG), and so is one that grows past it meanwhile;
    // memory that runs out gives ENOMEM. On either, contents is empty. On a read error,
    // contents holds what was read.
    FileStatus ReadAll(std::string& contents, uint64_t maxBytes = kNoSizeLimit);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    std::string m_path;
};

// The file that path designates once the symbolic links that path names are followed,
// link after link (a relative link from its own folder): path itself when it is no link,
// the name the last link gives when that file is missing. Links in the folders of the
// path are left to the system.
std::string LinkTarget(const std::string& path);

// Writes contents to a temporary file in the target's folder, flushes it to the disk
// and renames it over path. An existing target must be a regular file, writable and not
// held by an ExclusiveFile; it keeps its permissions (and, where allowed, its owner). On
// any failure the temporary file is removed and the target is left as it was. A symbolic
// link is followed (LinkTarget): the file it names is replaced, or created when missing,
// and the link stays. The temporary's name fits the folder's name limit whatever the
// length of the target's.
FileStatus ReplaceFile(const std::string& path, const std::string& contents);

// Copies the file at from to to, replacing a file of that name (through ReplaceFile,
// so a failed copy leaves the former copy whole). A new copy takes the source's mode.
FileStatus CopyFile(const std::string& from, const std::string& to);

// True when something of that name exists (file, folder or other).
bool FileExists(const std::string& path);

// Matches name against a pattern in the wildcards of the original platform's file
// search: "*" any run of characters, "?" one character, case-sensitive as Linux names
// are. As on that platform, a final ".*" may also match nothing, so names without an
// extension are found too: "calib*.*" matches "calib", "calib2" and "calib.cal.001".
bool MatchesFilePattern(const std::string& name, const std::string& pattern);

// The names (without folder) of the entries of the folder of pathPattern whose name
// matches its last component, in no particular order; "." and ".." are never listed.
// A pattern without a folder searches the current folder. An unreadable or missing
// folder gives no name.
std::vector<std::string> FindFiles(const std::string& pathPattern);

// The folder of the running program (from /proc/self/exe); "." when it cannot be had.
std::string ExecutableDirectory();

// The path of a data file: name in the current folder when it is there, else in
// <program folder>/../share/chirolab (the build's and the installation's data folder);
// empty when neither holds it.
std::string FindDataFile(const std::string& name);

}  // namespace platform
