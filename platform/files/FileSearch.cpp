/*
 * Lists the names in one folder that fit a wildcard pattern. FindFiles splits the path at its last
 * slash, reads the folder and passes the names to MatchesFilePattern, which tries the pattern as
 * written and then without a final ".*".
 */
#include <dirent.h>

#include "Files.h"

namespace platform {

namespace {

// Classic wildcard matching with backtracking to the last "*": linear in practice,
// never recursive, so long names cannot exhaust the stack.
bool MatchWildcards(const std::string& name, const std::string& pattern) {
    size_t n = 0, p = 0;
    size_t starPattern = std::string::npos, starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starName = n;
        } else if (starPattern != std::string::npos) {
            // The last star takes one more character and the rest is tried again: for "aab" and
            // "*ab", 'b' fails against the second 'a', so n and p both go back to 1.
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

bool MatchesFilePattern(const std::string& name, const std::string& pattern) {
    if (MatchWildcards(name, pattern)) return true;
    // A final ".*" may also match nothing, so a name without an extension is found too.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0) {
        // Here "*.*" becomes "*", which accepts "README".
        return MatchWildcards(name, pattern.substr(0, pattern.size() - 2));
    }
    return false;
}

// Wildcards work only in the last path component. Names come back without the folder, in readdir's
// order, subfolders included; a folder that cannot be opened gives the same empty list as no
// match.
std::vector<std::string> FindFiles(const std::string& pathPattern) {
    std::vector<std::string> names;
    const size_t slash = pathPattern.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : pathPattern.substr(0, slash);
    const std::string pattern =
        slash == std::string::npos ? pathPattern : pathPattern.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (MatchesFilePattern(name, pattern)) names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

}  // namespace platform
