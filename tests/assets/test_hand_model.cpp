// The generated hand.3ds as the viewer needs it: 20 objects in the drawing order,
// each segment built around its pivot, closed surfaces facing outward under the
// viewer's normal rule, texture coordinates. test_hand_model_crosscheck.cpp reads
// the same file with an independent reader.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "BmpTestReader.h"
#include "ThreeDsTestReader.h"

namespace {

using testreader::V3;

// Loads the generated hand once and measures it against tables of names and pivots written out
// here. Hand() supplies the parsed model, kChains says which objects form a finger and where each
// one turns, and the small helpers reduce an object's vertices to a box, a centroid or an extent
// along a direction. Object indices link all of these, so a change to the drawing order has to be
// carried through kNames, kChains, IsFingertip and the literal indices in the tests. The last test
// runs the generator itself and compares its output with the files in this directory.
const std::string kDataDir = CHIROLAB_DATA_DIR;

// The file is parsed on the first call and the same constant model is handed to every test after
// that. If parsing throws, the static stays uninitialised and the next call tries again.
const testreader::Model& Hand() {
    static const testreader::Model model = testreader::ReadModelFile(kDataDir + "/hand.3ds");
    return model;
}

// Object order of the drawing code.
const char* const kNames[20] = {"Paume",        "Pouce1",       "Pouce2",       "Pouce3",
                                "Index0",       "Index1",       "Index2",       "Index3",
                                "Majeur0",      "Majeur1",      "Majeur2",      "Majeur3",
                                "Annulaire0",   "Annulaire1",   "Annulaire2",   "Annulaire3",
                                "Auriculaire0", "Auriculaire1", "Auriculaire2", "Auriculaire3"};

// pivots[s] belongs to objects[s], from the base segment to the tip. For the four fingers the
// fixed knuckle object (4, 8, 12 or 16) is left out, since it does not turn; the thumb has none.
struct ChainCase {
    const char* finger;
    int objects[3];
    V3 pivots[3];
};
// Pivots the viewer turns the segments about (model axes).
const ChainCase kChains[] = {
    {"thumb", {1, 2, 3}, {{-0.9, -0.2, 3}, {-1.86, -0.35, 1.45}, {-2.09, -0.43, 0.27}}},
    {"index", {5, 6, 7}, {{-0.7, 0, 0}, {-0.9, 0, -1.46}, {-0.97, -0.3, -2.27}}},
    {"middle", {9, 10, 11}, {{0, 0, 0}, {0, 0, -1.85}, {-0.1, -0.27, -2.86}}},
    {"ring", {13, 14, 15}, {{0.65, 0, 0}, {0.86, 0, -1.65}, {0.78, -0.27, -2.65}}},
    {"little", {17, 18, 19}, {{1.22, 0, 0.45}, {1.5, 0, -0.77}, {1.48, -0.23, -1.58}}},
};

// Axis-aligned box that starts inside out, so the first vertex replaces both corners and a box
// given no vertices contains nothing. Points on the boundary count as inside.
struct Box {
    V3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
    bool Contains(V3 p) const {
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z &&
               p.z <= hi.z;
    }
};

Box BoundsOf(const testreader::Object& o) {
    Box b;
    for (const V3& v : o.vertices) {
        b.lo = {std::min(b.lo.x, v.x), std::min(b.lo.y, v.y), std::min(b.lo.z, v.z)};
        b.hi = {std::max(b.hi.x, v.x), std::max(b.hi.y, v.y), std::max(b.hi.z, v.z)};
    }
    return b;
}

// Plain mean of the vertices, not the centre of volume, so densely meshed areas pull it towards
// them. The object needs at least one vertex.
V3 CentroidOf(const testreader::Object& o) {
    V3 c;
    for (const V3& v : o.vertices) c = c + v;
    return c * (1.0 / o.vertices.size());
}

// Smallest and largest distance of the object's vertices along a direction from origin.
std::pair<double, double> ExtentAlong(const testreader::Object& o, V3 origin, V3 direction) {
    // Scaling to unit length makes the results distances in model units. The direction must not be
    // zero; the first value returned is negative when some vertex lies behind the origin.
    const V3 d = direction * (1.0 / testreader::Norm(direction));
    double lo = 1e9, hi = -1e9;
    for (const V3& v : o.vertices) {
        lo = std::min(lo, testreader::Dot(v - origin, d));
        hi = std::max(hi, testreader::Dot(v - origin, d));
    }
    return {lo, hi};
}

TEST(HandModel, HoldsTheTwentyObjectsInDrawingOrder) {
    const auto& model = Hand();
    EXPECT_EQ(model.version, 3u);
    EXPECT_EQ(model.meshVersion, 3u);
    // Stops here on a wrong count, because the loop indexes the objects without a check.
    ASSERT_EQ(model.objects.size(), 20u);
    size_t vertices = 0;
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(model.objects[k].name, kNames[k]) << "object " << k;
        vertices += model.objects[k].vertices.size();
    }
    // Enough for smooth segments, little enough to redraw every frame in software.
    EXPECT_GT(vertices, 2000u);
    EXPECT_LT(vertices, 10000u);
}

TEST(HandModel, SkinIsTexturedAndKnucklesArePlainColour) {
    const auto& model = Hand();
    ASSERT_EQ(model.materials.size(), 2u);
    EXPECT_EQ(model.materials[0].name, "Peau");
    EXPECT_EQ(model.materials[0].textureFile, "skin.bmp");
    EXPECT_EQ(model.materials[1].name, "Jointure");
    EXPECT_EQ(model.materials[1].textureFile, "");
    ASSERT_TRUE(model.materials[1].hasColour);
    const auto c = model.materials[1].colour;
    EXPECT_GT(c[0], c[2]) << "a skin tone: more red than blue";
    EXPECT_GT(c[0], 150);
    for (int k = 0; k < 20; ++k) {
        // The first object of each finger other than the thumb, named Index0, Majeur0, Annulaire0
        // and Auriculaire0.
        const bool knuckle = k == 4 || k == 8 || k == 12 || k == 16;
        ASSERT_EQ(model.objects[k].faceMaterials.size(), 1u) << kNames[k];
        EXPECT_EQ(model.objects[k].faceMaterials[0], knuckle ? "Jointure" : "Peau") << kNames[k];
    }
}

// Walks each finger from base to tip and measures every segment from its own pivot. The overlaps
// asked for on both sides of a joint keep neighbouring segments joined when they bend, while the
// upper limits keep a rounded end from sticking out too far.
TEST(HandModel, EachSegmentStartsAtItsPivotAndReachesTheNext) {
    const auto& model = Hand();
    ASSERT_EQ(model.objects.size(), 20u);
    for (const ChainCase& chain : kChains) {
        for (int s = 0; s < 3; ++s) {
            const testreader::Object& o = model.objects[chain.objects[s]];
            SCOPED_TRACE(std::string(chain.finger) + " segment " + std::to_string(s + 1));
            const V3 pivot = chain.pivots[s];
            const Box box = BoundsOf(o);
            EXPECT_TRUE(box.Contains(pivot));
            // Along the segment: from just behind the pivot (the rounded joint
            // turns in place) out to the next pivot or the rounded tip.
            const V3 direction = s < 2 ? chain.pivots[s + 1] - pivot : pivot - chain.pivots[1];
            const auto [behind, ahead] = ExtentAlong(o, pivot, direction);
            // Negative means behind the pivot: the rounded end must reach back between 0.1 and
            // 0.6.
            EXPECT_LT(behind, -0.1);
            EXPECT_GT(behind, -0.6);
            if (s < 2) {
                EXPECT_TRUE(box.Contains(chain.pivots[s + 1]));
                // For the first index segment, from (-0.7, 0, 0) to (-0.9, 0, -1.46), the reach is
                // about 1.47, so its far end must lie between 1.47 and 2.07.
                const double reach = testreader::Norm(chain.pivots[s + 1] - pivot);
                EXPECT_GT(ahead, reach);
                EXPECT_LT(ahead, reach + 0.6);
            } else {
                // The last segment has no next pivot, so its direction continues the line from the
                // previous pivot and fixed limits replace the reach.
                EXPECT_GT(ahead, 0.5) << "a fingertip beyond the last joint";
                EXPECT_LT(ahead, 1.4);
            }
        }
    }
}

TEST(HandModel, FingersPointToMinusZThumbAtMinusXLittleAtPlusX) {
    const auto& model = Hand();
    ASSERT_EQ(model.objects.size(), 20u);
    for (int tip : {7, 11, 15, 19})
        EXPECT_LT(BoundsOf(model.objects[tip]).lo.z, -1.9) << kNames[tip];
    const Box palm = BoundsOf(model.objects[0]);
    EXPECT_GE(palm.hi.z, 4.0) << "the palm reaches the wrist";
    EXPECT_LE(palm.lo.z, 0.0) << "the palm reaches the knuckles";
    EXPECT_TRUE(palm.Contains({0, 0, 4}));
    // The centre of the thumb's tip must lie wholly to the left of the palm's box, which settles
    // that this is not a mirrored hand.
    EXPECT_LT(CentroidOf(model.objects[3]).x, palm.lo.x);
    EXPECT_GT(CentroidOf(model.objects[19]).x, CentroidOf(model.objects[15]).x);
    // The fixed parts sit over the base joint of their finger.
    for (const auto& [knuckle, pivot] : std::map<int, V3>{
             {4, {-0.7, 0, 0}}, {8, {0, 0, 0}}, {12, {0.65, 0, 0}}, {16, {1.22, 0, 0.45}}})
        EXPECT_TRUE(BoundsOf(model.objects[knuckle]).Contains(pivot)) << kNames[knuckle];
}

TEST(HandModel, SurfacesAreClosedAndFaceOutwardUnderTheViewerNormals) {
    const auto& model = Hand();
    for (const testreader::Object& o : model.objects) {
        SCOPED_TRACE(o.name);
        // Every edge runs once each way: one closed surface with one winding.
        std::map<std::pair<int, int>, int> edges;
        for (const auto& f : o.faces)
            for (int e = 0; e < 3; ++e) ++edges[{f[e], f[(e + 1) % 3]}];
        int unmatched = 0;
        // A count above 1 means two faces run the same way along an edge, so one is flipped or too
        // many meet there. A missing reverse means a hole. Face (0, 1, 2) yields 0-1, 1-2 and 2-0,
        // and its neighbour across the first must yield 1-0.
        for (const auto& [edge, count] : edges)
            if (count != 1 || edges.count({edge.second, edge.first}) != 1) ++unmatched;
        EXPECT_EQ(unmatched, 0);

        const V3 centre = CentroidOf(o);
        int inwardFaces = 0;
        for (const auto& f : o.faces) {
            const V3 p0 = o.vertices[f[0]], p1 = o.vertices[f[1]], p2 = o.vertices[f[2]];
            // With the factor -1 this points towards the side from which the vertices run
            // counter-clockwise: (0,0,0), (1,0,0), (0,1,0) give +z. Its length is left as it is,
            // since only the sign is used below.
            const V3 normal = testreader::Cross(p0 - p2, p2 - p1) * -1.0;
            const V3 middle = (p0 + p1 + p2) * (1.0 / 3);
            // Outward is judged from the vertex centroid, which works while the surface can be
            // seen whole from that point; a strongly bent segment could fail with correct winding.
            // A face of zero area gives 0 and counts as inward.
            if (testreader::Dot(normal, middle - centre) <= 0) ++inwardFaces;
        }
        EXPECT_EQ(inwardFaces, 0);
        int inwardNormals = 0;
        for (size_t v = 0; v < o.vertices.size(); ++v) {
            const V3 n = o.normals[v];
            EXPECT_NEAR(testreader::Norm(n), 1.0, 1e-6);
            if (testreader::Dot(n, o.vertices[v] - centre) <= 0) ++inwardNormals;
        }
        EXPECT_EQ(inwardNormals, 0);
    }
}

// These are the last objects of the chains in kChains; the two lists must agree.
bool IsFingertip(int k) {
    return k == 3 || k == 7 || k == 11 || k == 15 || k == 19;
}

TEST(HandModel, TextureCoordinatesKeepFingertipsAndTheRestInTheirBands) {
    const auto& objects = Hand().objects;
    for (size_t k = 0; k < objects.size(); ++k) {
        const testreader::Object& o = objects[k];
        SCOPED_TRACE(o.name);
        ASSERT_EQ(o.mapCoords.size(), o.vertices.size());
        // The skin texture: plain skin in the lower half, fingertips with their
        // nails in the upper half.
        const float bandLo = IsFingertip(static_cast<int>(k)) ? 0.5f : 0.0f;
        // Starts at the opposite ends of the 0 to 1 range, so the first coordinate sets both
        // limits.
        float lo[2] = {1, 1}, hi[2] = {0, 0};
        for (const auto& uv : o.mapCoords) {
            EXPECT_GE(uv[0], 0.0f);
            EXPECT_LE(uv[0], 1.0f);
            // Both bands include their ends, so v = 0.5 is accepted for a fingertip and for any
            // other segment.
            EXPECT_GE(uv[1], bandLo);
            EXPECT_LE(uv[1], bandLo + 0.5f);
            for (int i = 0; i < 2; ++i) {
                lo[i] = std::min(lo[i], uv[i]);
                hi[i] = std::max(hi[i], uv[i]);
            }
        }
        EXPECT_GT(hi[0] - lo[0], 0.95f) << "u goes round the surface";
        EXPECT_GT(hi[1] - lo[1], 0.4f) << "v runs along it";
    }
}

TEST(HandModel, FingertipsShowANailOnTopAndSkinUnderneath) {
    const auto& objects = Hand().objects;
    const testreader::Bmp skin =
        testreader::ParseBmp(testreader::ReadFileBytes(kDataDir + "/skin.bmp"));
    auto texel = [&](std::array<float, 2> uv) {
        // OpenGL gets the file's rows bottom-up: v = 0 is the image's last row.
        const int x = std::clamp(static_cast<int>(uv[0] * skin.width), 0, skin.width - 1);
        // Clamping matters at the ends: v = 0 gives exactly skin.height, one past the last row,
        // and is brought back to it. u = 1 does the same for the columns.
        const int y = std::clamp(static_cast<int>((1 - uv[1]) * skin.height), 0, skin.height - 1);
        return skin.Pixel(x, y);
    };
    for (const ChainCase& chain : kChains) {
        const int k = chain.objects[2];
        const testreader::Object& o = objects[k];
        SCOPED_TRACE(o.name);
        // Over the distal half of the tip, the topmost vertex lies on the nail and
        // the lowest on the pad.
        const V3 pivot = chain.pivots[2];
        const V3 along = pivot - chain.pivots[1];
        const auto [behind, ahead] = ExtentAlong(o, pivot, along);
        size_t top = 0, bottom = 0;
        bool found = false;
        for (size_t v = 0; v < o.vertices.size(); ++v) {
            const double d =
                testreader::Dot(o.vertices[v] - pivot, along) / testreader::Norm(along);
            // Keeps the slice from 55% to 80% of the way to the tip, leaving out both the joint
            // and the very end.
            if (d < 0.55 * ahead || d > 0.8 * ahead) continue;
            // The first vertex in the slice is taken for both top and bottom whatever its height.
            // Without the flag, vertex 0 would be the starting value even when it lies outside the
            // slice. found may be set only after both comparisons.
            if (!found || o.vertices[v].y > o.vertices[top].y) top = v;
            if (!found || o.vertices[v].y < o.vertices[bottom].y) bottom = v;
            found = true;
        }
        ASSERT_TRUE(found);
        const auto nail = texel(o.mapCoords[top]);
        const auto pad = texel(o.mapCoords[bottom]);
        // Index 2 is blue. The sum is done in int, so it cannot wrap at 255.
        EXPECT_GT(nail[2], pad[2] + 8) << "the nail is paler and pinker than the skin";
    }
}

TEST(HandModel, GeneratorWritesTheSameBytesOnEveryRun) {
    // mkdtemp replaces the X's inside this string and returns a pointer into it, so the string has
    // to stay alive and unchanged while dir is in use.
    std::string pattern = (std::filesystem::temp_directory_path() / "hand-assets-XXXXXX").string();
    const char* dir = mkdtemp(pattern.data());
    ASSERT_NE(dir, nullptr);
    // The quotes keep paths with spaces as single arguments for the shell.
    const std::string command = "'" + std::string(MAKE_HAND_PATH) + "' '" + dir + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* file : {"hand.3ds", "skin.bmp"}) {
        // Compares whole files byte for byte, so anything that varies between runs, such as a time
        // stamp or an unseeded random number, would show up here.
        EXPECT_EQ(testreader::ReadFileBytes(std::string(dir) + "/" + file),
                  testreader::ReadFileBytes(kDataDir + "/" + file))
            << file;
        // Each file is removed once compared, because rmdir only deletes an empty directory.
        unlink((std::string(dir) + "/" + file).c_str());
    }
    rmdir(dir);
}

}  // namespace
