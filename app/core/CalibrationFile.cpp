#include "CalibrationFile.h"

#include <filesystem>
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
// into it.
void RemoveCreatedEmptyFile(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error) &&
        std::filesystem::file_size(path, error) == 0 && !error) {
        std::filesystem::remove(path, error);
    }
}

}  // namespace

std::string CalibrationSectionName(int joint) {
    return "Articulation " + FormatUnsigned(static_cast<uint32_t>(joint));
}

CalibrationFileResult LoadCalibration(const std::string& path,
                                      JointCalibration (&table)[kJointCount]) {
    CProfileFile store(kGrowStep);
    // Never created here: a mistyped name must not make a file or wipe the table.
    if (!store.Load(path, true, false, true, false)) {
        return Failure("Le fichier de calibration " + Quoted(path) + " ne peut pas être ouvert : " +
                       platform::DescribeFileError(store.Status().error) +
                       ".\nLa calibration en cours n'a pas été modifiée.");
    }
    if (!store.Status().ok()) {
        return Failure("Le fichier de calibration " + Quoted(path) +
                       " n'a pas pu être lu entièrement : " +
                       platform::DescribeFileError(store.Status().error) +
                       ".\nLa calibration en cours n'a pas été modifiée.");
    }

    JointCalibration loaded[kJointCount];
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
    for (int i = 0; i < kJointCount; ++i) CopyRecord(loaded[i], table[i]);
    return {};
}

CalibrationFileResult SaveCalibration(const std::string& path,
                                      const JointCalibration (&table)[kJointCount]) {
    const bool existed = platform::FileExists(path);
    CProfileFile store(kGrowStep);
    if (!store.Load(path, true, true, true, false)) {
        return Failure("Le fichier de calibration " + Quoted(path) + " ne peut pas être ouvert : " +
                       platform::DescribeFileError(store.Status().error) +
                       ".\nLa calibration n'a pas été enregistrée.");
    }
    if (!store.Status().ok()) {
        // Rewriting a file read in part would lose the rest of it.
        const int error = store.Status().error;
        store.Clear();
        return Failure("Le fichier de calibration " + Quoted(path) +
                       " n'a pas pu être lu entièrement : " + platform::DescribeFileError(error) +
                       ".\nLa calibration n'a pas été enregistrée et le fichier n'a pas été "
                       "modifié.");
    }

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
    const platform::FileStatus written = store.Status();
    store.Clear();
    if (!written.ok()) {
        if (!existed) RemoveCreatedEmptyFile(path);
        return Failure("La calibration n'a pas pu être enregistrée dans " + Quoted(path) + " : " +
                       platform::DescribeFileError(written.error) +
                       (existed ? ".\nLe fichier précédent n'a pas été modifié."
                                : ".\nAucun fichier n'a été créé."));
    }
    return {};
}
