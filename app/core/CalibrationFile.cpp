#include "CalibrationFile.h"

#include <cerrno>
#include <filesystem>
#include <new>
#include <system_error>

#include "NumberText.h"
#include "ProfileFile.h"

namespace {

constexpr int32_t kGrowStep = 4;

constexpr const char* kNameKey = "Mame";
constexpr const char* kChannelKey = "AN";
constexpr const char* kMinKey = "Min";
constexpr const char* kMaxKey = "Max";
constexpr const char* kRangeKey = "Range";
constexpr const char* kAngleMaxKey = "Angle_Max";

CalibrationFileResult Failure(const std::string& message) {
    return {false, message};
}

std::string Quoted(const std::string& path) {
    return "« " + path + " »";
}

// Records are copied field by field, as everywhere in the program.
void CopyRecord(const JointCalibration& from, JointCalibration& to) {
    to.name = from.name;
    to.an = from.an;
    to.min = from.min;
    to.max = from.max;
    to.dynamic = from.dynamic;
    to.angleMax = from.angleMax;
}

// Removes the empty file that opening the store created, when nothing could be saved
// into it; behind a symbolic link that is the file the link names, and the link stays.
void RemoveCreatedEmptyFile(const std::string& path) {
    const std::string file = platform::LinkTarget(path);
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error) &&
        std::filesystem::file_size(file, error) == 0 && !error) {
        std::filesystem::remove(file, error);
    }
}

const char* const kTableKept = ".\nLa calibration en cours n'a pas été modifiée.";
const char* const kNotSaved = ".\nLa calibration n'a pas été enregistrée.";

}  // namespace

std::string CalibrationSectionName(int joint) {
    return "Articulation " + FormatUnsigned(static_cast<uint32_t>(joint));
}

CalibrationFileResult LoadCalibration(const std::string& path,
                                      JointCalibration (&table)[kJointCount]) {
    CProfileFile store(kGrowStep);
    store.SetSizeLimit(kCalibrationFileSizeLimit);
    // Read only: opening changes nothing in the file, so a file that grants reading only
    // opens too. Never created here: a mistyped name must not make a file or wipe the table.
    if (!store.LoadReadOnly(path, true)) {
        return Failure("Le fichier de calibration " + Quoted(path) +
                       " ne peut pas être ouvert : " + store.Status().reason + kTableKept);
    }
    if (!store.Status().ok()) {
        return Failure("Le fichier de calibration " + Quoted(path) +
                       " n'a pas pu être lu entièrement : " + store.Status().reason + kTableKept);
    }

    JointCalibration loaded[kJointCount];
    try {
        for (int i = 0; i < kJointCount; ++i) {
            const std::string section = CalibrationSectionName(i);
            JointCalibration& record = loaded[i];
            record.name = store.GetValue(section, kNameKey, "");
            record.an = ParseChannelNumber(store.GetValue(section, kChannelKey, ""));
            record.min = static_cast<uint32_t>(ParseDecimal(store.GetValue(section, kMinKey, "")));
            record.max = static_cast<uint32_t>(ParseDecimal(store.GetValue(section, kMaxKey, "")));
            record.dynamic = ParseDecimal(store.GetValue(section, kRangeKey, ""));
            record.angleMax = ParseDecimal(store.GetValue(section, kAngleMaxKey, ""));
        }
    } catch (const std::bad_alloc&) {
        return Failure("Le fichier de calibration " + Quoted(path) +
                       " n'a pas pu être lu : " + platform::DescribeFileError(ENOMEM) + kTableKept);
    }
    for (int i = 0; i < kJointCount; ++i) CopyRecord(loaded[i], table[i]);
    return {};
}

CalibrationFileResult SaveCalibration(const std::string& path,
                                      const JointCalibration (&table)[kJointCount]) {
    const bool existed = platform::FileExists(platform::LinkTarget(path));
    CProfileFile store(kGrowStep);
    store.SetSizeLimit(kCalibrationFileSizeLimit);
    if (!store.Load(path, true, true, true, false)) {
        if (!existed) RemoveCreatedEmptyFile(path);
        return Failure("Le fichier de calibration " + Quoted(path) +
                       " ne peut pas être ouvert : " + store.Status().reason + kNotSaved);
    }
    if (!store.Status().ok()) {
        // Rewriting a file read in part would lose the rest of it.
        const std::string reason = store.Status().reason;
        store.Clear();
        return Failure("Le fichier de calibration " + Quoted(path) +
                       " n'a pas pu être lu entièrement : " + reason +
                       ".\nLa calibration n'a pas été enregistrée et le fichier n'a pas été "
                       "modifié.");
    }

    platform::FileStatus written;
    try {
        for (int i = 0; i < kJointCount; ++i) {
            const std::string section = CalibrationSectionName(i);
            const JointCalibration& record = table[i];
            store.SetValue(section, kNameKey, record.name);
            store.SetValue(section, kChannelKey, FormatUnsigned(record.an));
            store.SetValue(section, kMinKey, FormatUnsigned(record.min));
            store.SetValue(section, kMaxKey, FormatUnsigned(record.max));
            store.SetValue(section, kRangeKey, FormatUnsigned(record.dynamic));
            store.SetValue(section, kAngleMaxKey, FormatUnsigned(record.angleMax));
        }
        // The write-back the store would do when discarded, done here so that its outcome
        // reaches the operator; clearing then keeps the store from writing a second time.
        store.Write(false);
        written = store.Status();
    } catch (const std::bad_alloc&) {
        written = platform::FileStatus::Failure(ENOMEM, "écriture de", path);
    }
    store.Clear();
    if (!written.ok()) {
        if (!existed) RemoveCreatedEmptyFile(path);
        return Failure("La calibration n'a pas pu être enregistrée dans " + Quoted(path) + " : " +
                       written.reason +
                       (existed ? ".\nLe fichier précédent n'a pas été modifié."
                                : ".\nAucun fichier n'a été créé."));
    }
    return {};
}
