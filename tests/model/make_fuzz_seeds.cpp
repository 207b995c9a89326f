// Writes the seed corpora of the two fuzz targets: small 3D Studio files and
// bitmaps of every kind the readers handle. Run by hand when the seeds change:
//   make_fuzz_seeds <source>/tests/fuzz
#include <cstdio>
#include <string>
#include <vector>

#include "BmpBuilder.h"
#include "ChunkBuilder.h"

namespace {

// Builds the seeds in memory with the chunk and bitmap builders, as pairs of file name and bytes,
// which main then writes under model/ and bmp/ of the given folder. Both subfolders must exist
// already, because fopen creates no directories. Some seeds are well formed and others are broken
// on purpose, so that fuzzing starts near the error paths as well.
bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose stands on the left so that the file is closed after a short write too; its own result
    // counts because buffered bytes may fail only then.
    return std::fclose(out) == 0 && ok;
}

std::vector<std::pair<std::string, chunks::Bytes>> ModelSeeds() {
    using namespace chunks;
    std::vector<std::pair<std::string, Bytes>> seeds;
    // Covers a face list with a material for named faces, an object naming two materials, a name
    // that differs from its material only in case, and a further chunk after the editor.
    seeds.push_back(
        {"two_objects.3ds",
         Primary({Version(3),
                  Editor({Material("Peau", "skin.bmp", {230, 180, 150}), Material("Ongle"),
                          Object("Paume", {VertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}}),
                                           MapCoords({{0, 0}, {1, 0}, {0, 1}, {1, 1}}),
                                           FaceList({{0, 1, 2}, {1, 3, 2}},
                                                    {FaceMaterial("Peau", {0, 1})})}),
                          Triangle("Pouce", {FaceMaterial("Ongle"), FaceMaterial("peau")})}),
                  Make(0xB000, Bytes(16, 0))})
             .Serialise()});
    seeds.push_back({"version4.3ds", Primary({Version(4), Editor({Triangle("A")})}).Serialise()});
    {
        Chunk material = Make(0xAFFF, {}, {TextChunk(0xA000, "M")});
        // Two sibling chunks carry different values, so the seed reaches whatever choice the
        // reader makes between them.
        material.Add(Make(0xA020, {}, {Make(0x0011, {1, 2, 3}), Make(0x0012, {4, 5, 6})}));
        material.Add(Make(0xA200, {}, {TextChunk(0xA300, "t.bmp"), Make(0xA351, {0, 0})}));
        seeds.push_back({"material.3ds", Primary({Editor({material, Triangle("B")})}).Serialise()});
    }
    {
        Chunk bad = Triangle("Bad");
        // Sets the declared length of a nested chunk by hand, while its content stays as built.
        bad.children[0].children[0].length = 200;
        seeds.push_back({"lying_length.3ds", Primary({Editor({Triangle("A"), bad})}).Serialise()});
    }
    {
        Bytes cut = Primary({Editor({Triangle("A"), Triangle("B")})}).Serialise();
        // The cut comes after serialising, so the lengths already written still describe the full
        // file and run past its new end.
        cut.resize(cut.size() - 7);
        seeds.push_back({"truncated.3ds", cut});
    }
    // Three vertices allow the indices 0 to 2; the face names 5.
    seeds.push_back({"bad_index.3ds",
                     Primary({Editor({Object("C", {VertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                                                   FaceList({{0, 1, 5}})})})})
                         .Serialise()});
    return seeds;
}

std::vector<std::pair<std::string, bmp::Bytes>> BmpSeeds() {
    using namespace bmp;
    std::vector<std::pair<std::string, Bytes>> seeds;
    const int width = 3, height = 2;
    for (int bits : {1, 4, 8}) {
        for (bool topDown : {false, true}) {
            BmpFile file;
            file.width = width;
            file.height = topDown ? -height : height;
            file.bitCount = static_cast<uint16_t>(bits);
            // Gives 2, 16 and 4 entries for 1, 4 and 8 bits. Four are enough at 8 bits, since the
            // pixels use only the indices 0 and 1.
            for (unsigned i = 0; i < (bits == 8 ? 4u : 1u << bits); ++i) {
                file.palette.push_back(
                    {static_cast<uint8_t>(i * 40), 100, static_cast<uint8_t>(255 - i)});
            }
            std::vector<Bytes> rows;
            for (int y = 0; y < height; ++y) {
                // The rows are 0 1 1 and 1 1 0, so the two storage orders give different pictures.
                rows.push_back(PackIndices({unsigned(y) % 2, 1, unsigned(y + 1) % 2}, bits));
            }
            file.pixels = PadRows(rows);
            seeds.push_back(
                {"indexed" + std::to_string(bits) + (topDown ? "_topdown" : "") + ".bmp",
                 file.Serialise()});
        }
    }
    for (int bits : {16, 24, 32}) {
        for (uint32_t compression : {0u, 3u}) {
            // The reader refuses bit fields at 24 bits, so that pair makes no picture.
            if (bits == 24 && compression == 3) continue;
            BmpFile file;
            file.width = width;
            file.height = height;
            file.bitCount = static_cast<uint16_t>(bits);
            file.compression = compression;
            if (compression == 3) {
                file.masks = bits == 16 ? std::array<uint32_t, 3>{0xF800, 0x07E0, 0x001F}
                                        : std::array<uint32_t, 3>{0xFF, 0xFF00, 0xFF0000};
            }
            Bytes row;
            // A row takes 6, 9 or 12 bytes for 16, 24 or 32 bits. The value wraps at 256: byte 11
            // is 319 and is stored as 63.
            for (int i = 0; i < width * bits / 8; ++i) row.push_back(static_cast<uint8_t>(i * 29));
            file.pixels = PadRows({row, row});
            seeds.push_back(
                {"direct" + std::to_string(bits) + (compression ? "_fields" : "") + ".bmp",
                 file.Serialise()});
        }
    }
    {
        BmpFile file;
        file.infoSize = 124;
        file.width = width;
        file.height = -height;
        file.bitCount = 32;
        file.compression = 3;
        // Ten bits per channel, so the reader has to reduce them to eight.
        file.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
        file.pixels = Bytes(width * height * 4, 0x9C);
        seeds.push_back({"v5_fields.bmp", file.Serialise()});
    }
    {
        BmpFile file;
        file.infoSize = 12;
        file.width = width;
        file.height = height;
        file.bitCount = 8;
        file.palette = {{1, 2, 3}, {4, 5, 6}};
        file.pixels = PadRows({{0, 1, 0}, {1, 0, 1}});
        seeds.push_back({"core8.bmp", file.Serialise()});
    }
    for (int bits : {4, 8}) {
        BmpFile file;
        file.width = 6;
        file.height = 3;
        file.bitCount = static_cast<uint16_t>(bits);
        file.compression = bits == 8 ? 1 : 2;
        file.palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        // One stream serves both depths. At 8 bits, 3 1 and the literal 1 2 3 fill the row of six
        // exactly, the 0 after the literal being padding. At 4 bits the literal takes only the
        // bytes 1 2, so 3 0 becomes another run and the row reaches nine pixels, past the right
        // edge.
        file.pixels = {3, 1, 0, 3, 1, 2, 3, 0, 0, 0, 2, 1, 1, 2, 0, 0, 2, 3, 0, 1};
        seeds.push_back({"rle" + std::to_string(bits) + ".bmp", file.Serialise()});
    }
    return seeds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder holding model/ and bmp/>\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    bool ok = true;
    // Write comes before ok in the condition, so the remaining seeds are still written after one
    // has failed.
    for (const auto& [name, bytes] : ModelSeeds()) ok = Write(root + "/model/" + name, bytes) && ok;
    for (const auto& [name, bytes] : BmpSeeds()) ok = Write(root + "/bmp/" + name, bytes) && ok;
    if (!ok) std::fprintf(stderr, "cannot write the seeds under %s\n", root.c_str());
    return ok ? 0 : 1;
}
