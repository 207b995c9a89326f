// The 3D Studio reader, fed with chunk streams built in memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ChunkBuilder.h"
#include "HandModel.h"
#include "HostileFiles.h"
#include "MessageCapture.h"
#include "TempDir.h"

using namespace chunks;

namespace {

// The name stands in for a file path in messages: the malformed cases pass bad.3ds and look for it
// in the error text.
bool Load(HandModel& model, const Bytes& bytes, const char* name = "hand.3ds") {
    return LoadModelFromMemory(model, bytes.data(), bytes.size(), name);
}

// Walks the vector itself and not objectCount, so a counter that disagrees with the vector has to
// be checked separately, as the malformed test does.
std::vector<std::string> ObjectNames(const HandModel& model) {
    std::vector<std::string> names;
    for (const ModelObject& object : model.objects) names.push_back(object.name);
    return names;
}

std::vector<std::string> MaterialNames(const HandModel& model) {
    std::vector<std::string> names;
    for (const ModelMaterial& material : model.materials) names.push_back(material.name);
    return names;
}

// EXPECT_FLOAT_EQ allows a few units of rounding and treats -0 as 0. The second point matters here
// because the axis change negates the file's y, which turns 0 into -0.
void ExpectVec(const ModelVec3& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

// A small but complete file: two materials, then three objects.
Bytes ThreeObjectFile() {
    // The order counts in several tests. Peau becomes material 0 with a texture and Ongle material
    // 1 without one, and Pouce2 names no material. The 0xB000 chunk comes last, so cutting into it
    // leaves the three objects whole.
    return Primary({Version(3),
                    Editor({Material("Peau", "skin.bmp", {230, 180, 150}),
                            Material("Ongle", "", {250, 240, 240}),
                            Object("Paume", {VertexList({{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}),
                                             MapCoords({{0, 0}, {1, 0}, {0.5f, 1}}),
                                             FaceList({{0, 1, 2}}, {FaceMaterial("Peau")})}),
                            Triangle("Pouce1", {FaceMaterial("Ongle")}), Triangle("Pouce2")}),
                    Make(0xB000, Bytes(64, 0xAB))})
        .Serialise();
}

}  // namespace

TEST(ModelLoader, ReadsObjectsMaterialsAndConvertsAxes) {
    // Collects the message boxes raised while it is in scope, which lets a test require silence or
    // one exact message.
    MessageCapture messages;
    HandModel model;
    ASSERT_TRUE(Load(model, ThreeObjectFile()));
    EXPECT_TRUE(messages.boxes().empty());

    EXPECT_EQ(model.materialCount, 2);
    EXPECT_EQ(MaterialNames(model), (std::vector<std::string>{"Peau", "Ongle"}));
    EXPECT_STREQ(model.materials[0].textureFile, "skin.bmp");
    EXPECT_STREQ(model.materials[1].textureFile, "");
    EXPECT_EQ(model.materials[0].colour[0], 230);
    EXPECT_EQ(model.materials[0].colour[1], 180);
    EXPECT_EQ(model.materials[0].colour[2], 150);

    ASSERT_EQ(model.objectCount, 3);
    EXPECT_EQ(ObjectNames(model), (std::vector<std::string>{"Paume", "Pouce1", "Pouce2"}));
    const ModelObject& palm = model.objects[0];
    ASSERT_EQ(palm.vertexCount, 3);
    // File (x, y, z) is held as (x, z, -y).
    ExpectVec(palm.vertices[0], 1, 3, -2);
    // File (4, 5, 6) keeps x = 4, takes z = 6 as the held y, and negates y = 5 into the held z.
    ExpectVec(palm.vertices[1], 4, 6, -5);
    ExpectVec(palm.vertices[2], 7, 10, -8);
    ASSERT_EQ(palm.faceCount, 1);
    EXPECT_EQ(palm.faces[0].index[0], 0);
    EXPECT_EQ(palm.faces[0].index[1], 1);
    EXPECT_EQ(palm.faces[0].index[2], 2);
    ASSERT_EQ(palm.mapCoordCount, 3);
    EXPECT_FLOAT_EQ(palm.mapCoords[2].u, 0.5f);
    EXPECT_FLOAT_EQ(palm.mapCoords[2].v, 1.0f);  // stored as read, not flipped
    // An index of 0 is also what an object without a face material gets, so the textured flag on
    // the next line is what proves that Peau was really matched.
    EXPECT_EQ(palm.materialIndex, 0);
    EXPECT_TRUE(palm.textured);
    for (float r : palm.rotation) EXPECT_EQ(r, 0.0f);
    // One normal per vertex is there after loading, without a separate call to
    // ComputeVertexNormals.
    ASSERT_EQ(palm.normals.size(), 3u);

    // Ongle is matched by name as the second material. Its texture file is empty, so the match
    // sets the index but leaves textured false.
    EXPECT_EQ(model.objects[1].materialIndex, 1);
    EXPECT_FALSE(model.objects[1].textured);
    EXPECT_EQ(model.objects[1].mapCoordCount, 0);
    EXPECT_TRUE(model.objects[1].mapCoords.empty());
}

TEST(ModelLoader, FileAndMemoryGiveTheSameModel) {
    MessageCapture messages;
    TempDir dir;
    const Bytes bytes = ThreeObjectFile();
    const std::string path = dir.Write("hand.3ds", bytes);
    HandModel fromFile, fromMemory;
    ASSERT_TRUE(LoadModel(fromFile, path.c_str()));
    ASSERT_TRUE(Load(fromMemory, bytes));
    // Stops the test if the counts differ, because the loop below indexes both models with the
    // same k.
    ASSERT_EQ(fromFile.objectCount, fromMemory.objectCount);
    for (int k = 0; k < fromFile.objectCount; ++k) {
        const ModelObject& a = fromFile.objects[k];
        const ModelObject& b = fromMemory.objects[k];
        EXPECT_STREQ(a.name, b.name);
        ASSERT_EQ(a.vertexCount, b.vertexCount);
        for (int i = 0; i < a.vertexCount; ++i) {
            // Exact equality is wanted here, not closeness: both routes start from the same bytes
            // and should do the same arithmetic.
            EXPECT_EQ(a.vertices[i].x, b.vertices[i].x);
            EXPECT_EQ(a.vertices[i].y, b.vertices[i].y);
            EXPECT_EQ(a.vertices[i].z, b.vertices[i].z);
        }
        EXPECT_EQ(a.materialIndex, b.materialIndex);
    }
    EXPECT_TRUE(messages.boxes().empty());
}

TEST(ModelLoader, VersionAboveThreeWarnsOnceAndLoads) {
    struct Case {
        uint32_t version;
        size_t warnings;
    };
    // The limit is tested on both sides, 3 silent and 4 warned. 0xFFFFFFFF must warn too; compared
    // as a signed number it would be -1 and pass as an old version.
    for (const Case& c : {Case{0, 0}, Case{3, 0}, Case{4, 1}, Case{0xFFFFFFFFu, 1}}) {
        SCOPED_TRACE(c.version);
        MessageCapture messages;
        HandModel model;
        const Bytes bytes = Primary({Version(c.version), Editor({Triangle("A")})}).Serialise();
        EXPECT_TRUE(Load(model, bytes));
        // An assertion rather than an expectation, since the text check below reads box 0.
        ASSERT_EQ(messages.boxes().size(), c.warnings);
        if (c.warnings) {
            EXPECT_EQ(messages.boxes()[0].text,
                      "This 3DS file is over version 3 so it may load incorrectly");
            EXPECT_EQ(messages.boxes()[0].caption, "Warning");
        }
        EXPECT_EQ(model.objectCount, 1);
    }
}

// A version payload under four bytes is accepted and read low byte first. One over four bytes is
// malformed; MalformedCases covers that side.
TEST(ModelLoader, ShortVersionChunkReadsWhatItHolds) {
    MessageCapture messages;
    HandModel model;
    // Two bytes 0x0104: version 260, above 3.
    const Bytes bytes = Primary({Make(0x0002, {0x04, 0x01}), Editor({Triangle("A")})}).Serialise();
    EXPECT_TRUE(Load(model, bytes));
    ASSERT_EQ(messages.boxes().size(), 1u);
    EXPECT_EQ(messages.boxes()[0].caption, "Warning");
}

TEST(ModelLoader, FaceMaterialBinding) {
    struct Case {
        const char* what;
        std::vector<Chunk> faceSubChunks;
        int materialIndex;
        bool textured;
    };
    // Materials are numbered in file order: Bare 0, Skin 1, Plain 2. The last face material
    // decides the index, and -1 means that its name matched nothing. The textured flag works
    // differently: a match with a textured material sets it, and a later plain or unmatched name
    // does not clear it. So Skin then Plain gives index 2 with textured still true, and Skin then
    // None gives -1 with textured true.
    const std::vector<Case> cases = {
        {"no face material", {}, 0, false},
        {"textured match", {FaceMaterial("Skin")}, 1, true},
        {"plain match", {FaceMaterial("Plain")}, 2, false},
        {"no texture map", {FaceMaterial("Bare")}, 0, false},
        {"unmatched", {FaceMaterial("Nothing")}, -1, false},
        {"differs in case only", {FaceMaterial("skin")}, -1, false},
        {"prefix only", {FaceMaterial("Ski")}, -1, false},
        {"textured then plain", {FaceMaterial("Skin"), FaceMaterial("Plain")}, 2, true},
        {"textured then unmatched", {FaceMaterial("Skin"), FaceMaterial("None")}, -1, true},
        {"plain then textured", {FaceMaterial("Plain"), FaceMaterial("Skin")}, 1, true},
        {"unmatched then plain", {FaceMaterial("x"), FaceMaterial("Plain")}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageCapture messages;
        HandModel model;
        const Bytes bytes =
            Primary({Editor({Make(0xAFFF, {}, {TextChunk(0xA000, "Bare")}),  // no colour, no map
                             Material("Skin", "skin.bmp"), Material("Plain", "", {10, 20, 30}),
                             Triangle("Segment", c.faceSubChunks)})})
                .Serialise();
        ASSERT_TRUE(Load(model, bytes));
        ASSERT_EQ(model.objectCount, 1);
        EXPECT_EQ(model.objects[0].materialIndex, c.materialIndex);
        EXPECT_EQ(model.objects[0].textured, c.textured);
        // A material without a texture map chunk must hold an empty string here, since that is
        // what keeps a binding to it untextured.
        EXPECT_STREQ(model.materials[0].textureFile, "");
        EXPECT_TRUE(messages.boxes().empty());
    }
}

// With no materials at all, an unmatched name leaves 0 and not the -1 seen when some materials
// exist. An index of 0 therefore does not prove that material 0 exists; check materialCount before
// using it.
TEST(ModelLoader, FaceMaterialWithoutAnyMaterialLeavesTheIndexAlone) {
    MessageCapture messages;
    HandModel model;
    const Bytes bytes = Primary({Editor({Triangle("A", {FaceMaterial("Skin")})})}).Serialise();
    ASSERT_TRUE(Load(model, bytes));
    EXPECT_EQ(model.objects[0].materialIndex, 0);
    EXPECT_FALSE(model.objects[0].textured);
}

TEST(ModelLoader, OnlyTheFirstColourSubChunkIsRead) {
    MessageCapture messages;
    HandModel model;
    Chunk material = Make(0xAFFF, {}, {TextChunk(0xA000, "M")});
    // The first colour holds four bytes where three are used, so the 99 must be skipped. The
    // second colour must be skipped as well, or 4, 5, 6 would replace 1, 2, 3.
    material.Add(Make(0xA020, {}, {Make(0x0011, {1, 2, 3, 99}), Make(0x0012, {4, 5, 6})}));
    const Bytes bytes = Primary({Editor({material, Triangle("A")})}).Serialise();
    ASSERT_TRUE(Load(model, bytes));
    ASSERT_EQ(model.materialCount, 1);
    EXPECT_EQ(model.materials[0].colour[0], 1);
    EXPECT_EQ(model.materials[0].colour[1], 2);
    EXPECT_EQ(model.materials[0].colour[2], 3);
    // The triangle after the material is still found, so the reader resumed at the right offset
    // past the unread bytes.
    EXPECT_EQ(model.objectCount, 1);
}

TEST(ModelLoader, TheEditorsFirstChildIsDroppedWhateverItIs) {
    MessageCapture messages;
    HandModel model;
    // No mesh version chunk: the first material takes its place and is not read.
    const Bytes bytes =
        Primary({Make(0x3D3D, {}, {Material("Lost"), Material("Kept"), Triangle("A")})})
            .Serialise();
    // The loss is not an error and loading succeeds. It is also why the nested editors in
    // MalformedCases begin with MeshVersion(): without it, the nested chunk would be the one
    // dropped.
    ASSERT_TRUE(Load(model, bytes));
    EXPECT_EQ(MaterialNames(model), (std::vector<std::string>{"Kept"}));
    EXPECT_EQ(model.objectCount, 1);
}

// A chunk header takes six bytes, two for the id and four for the length. A payload of 199994 thus
// makes a chunk of exactly 200000 bytes, while the next two sizes put the payload itself at and
// just past that figure.
TEST(ModelLoader, SkipsKeyframerAndUnknownChunksOfAnySize) {
    for (size_t size :
         {size_t{0}, size_t{1}, size_t{199994}, size_t{200000}, size_t{200001}, size_t{650000}}) {
        SCOPED_TRACE(size);
        MessageCapture messages;
        Bytes payload(size);
        // The pattern wraps at 256, so byte 37 is 259 - 256 = 3. Varied bytes make a skip that
        // stops short run into nonsense headers instead of harmless zeros.
        for (size_t i = 0; i < size; ++i) payload[i] = static_cast<uint8_t>(i * 7);
        Chunk object = Triangle("Before");
        // children[0] of a triangle object is its mesh, so this chunk follows the vertex and face
        // lists.
        object.children[0].Add(Make(0x4160, payload));  // local axes, unknown to the reader
        const Bytes bytes =
            Primary({Editor({Material("M"),
                             Make(0xAFFF, {}, {Make(0x1234, payload), TextChunk(0xA000, "N")}),
                             object}),
                     Make(0xB000, payload), Make(0xB000, payload)})
                .Serialise();
        // The unknown payload now sits at three levels: in a mesh, in a material ahead of its
        // name, and twice under the primary chunk. A skip that is off by one byte would lose the
        // name N or misread the second 0xB000 header.
        HandModel model;
        ASSERT_TRUE(Load(model, bytes));
        EXPECT_EQ(ObjectNames(model), std::vector<std::string>{"Before"});
        EXPECT_EQ(MaterialNames(model), (std::vector<std::string>{"M", "N"}));
        EXPECT_EQ(model.objects[0].vertexCount, 3);
        EXPECT_TRUE(messages.boxes().empty());

        // Skipping is repeated from disk, since a reader may pass over bytes in a file differently
        // from bytes in memory.
        TempDir dir;
        HandModel fromFile;
        ASSERT_TRUE(LoadModel(fromFile, dir.Write("big.3ds", bytes).c_str()));
        EXPECT_EQ(ObjectNames(fromFile), std::vector<std::string>{"Before"});
    }
}

TEST(ModelLoader, SingleFaceNormalsPointTowardsCounterClockwiseSide) {
    MessageCapture messages;
    HandModel model;
    // Held vertices (0,0,0), (1,0,0), (0,1,0): file (x, y, z) = (x, -z, y) of those.
    const Bytes bytes = Primary({Editor({Object("T", {VertexList({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}),
                                                      FaceList({{0, 1, 2}})})})})
                            .Serialise();
    ASSERT_TRUE(Load(model, bytes));
    const ModelObject& object = model.objects[0];
    // File (0, 0, 1) becomes (0, 1, -0). The held edges from vertex 0 are then (1, 0, 0) and (0,
    // 1, 0), whose cross product is (0, 0, 1).
    ExpectVec(object.vertices[2], 0, 1, 0);
    ASSERT_EQ(object.normals.size(), 3u);
    for (const ModelVec3& n : object.normals) ExpectVec(n, 0, 0, 1);
}

TEST(ModelLoader, NamesAreCutAt254Characters) {
    MessageCapture messages;
    const std::string longName(300, 'n');
    const std::string cut(254, 'n');
    const std::string longFile = std::string(280, 'f') + ".bmp";
    HandModel model;
    // The object name is 300 characters, so 46 of them are dropped from the result but still have
    // to be consumed; otherwise the mesh header would be looked for inside the name.
    const Bytes bytes =
        Primary({Editor({Material(longName, longFile), Triangle(longName, {FaceMaterial(longName)}),
                         Triangle("Next")})})
            .Serialise();
    ASSERT_TRUE(Load(model, bytes));
    ASSERT_EQ(model.objectCount, 2);
    EXPECT_EQ(std::string(model.objects[0].name), cut);
    EXPECT_EQ(std::string(model.materials[0].name), cut);
    // The cut falls inside the 280 leading characters, so the .bmp extension is lost.
    EXPECT_EQ(std::string(model.materials[0].textureFile), std::string(254, 'f'));
    // Both sides are cut alike, so the long name still finds its material.
    EXPECT_EQ(model.objects[0].materialIndex, 0);
    EXPECT_TRUE(model.objects[0].textured);
    // Reading this object correctly shows that the long name before it was passed over in full.
    EXPECT_STREQ(model.objects[1].name, "Next");
    EXPECT_TRUE(messages.boxes().empty());
}

TEST(ModelLoader, LoadingAppendsToTheModel) {
    MessageCapture messages;
    HandModel model;
    ASSERT_TRUE(Load(model, ThreeObjectFile()));
    // The second file brings no materials of its own, so its Ongle can be resolved just from those
    // of the first load. Objects go from 3 to 3 + 1 = 4.
    ASSERT_TRUE(
        Load(model, Primary({Editor({Triangle("Extra", {FaceMaterial("Ongle")})})}).Serialise()));
    EXPECT_EQ(model.objectCount, 4);
    EXPECT_EQ(model.materialCount, 2);
    EXPECT_EQ(model.objects[3].materialIndex, 1);  // found among the materials read before
}

TEST(ModelLoader, UnopenableOrForeignFilesLeaveTheModelAlone) {
    TempDir dir;
    const std::string missing = dir.path() + "/absent.3ds";
    // Well formed apart from the id, 0x4D4C where the reader expects 0x4D4D, so the id alone
    // causes the refusal.
    const std::string foreign =
        dir.Write("foreign.3ds", Make(0x4D4C, {}, {Triangle("A")}).Serialise());
    const std::string empty = dir.Write("empty.3ds", {});
    // The right id, but the file ends inside the four length bytes.
    const std::string tiny = dir.Write("tiny.3ds", {0x4D, 0x4D, 0x10});
    struct Case {
        std::string path;
        std::string text;
    };
    for (const Case& c : {Case{missing, "Unable to find the file: " + missing + "!"},
                          Case{foreign, "Unable to load PRIMARY chuck from file: " + foreign + "!"},
                          Case{empty, "Unable to load PRIMARY chuck from file: " + empty + "!"},
                          Case{tiny, "Unable to load PRIMARY chuck from file: " + tiny + "!"}}) {
        SCOPED_TRACE(c.path);
        MessageCapture messages;
        HandModel model;
        // The model is filled first because unchanged counts would say little about an empty one:
        // a refused file must neither clear nor extend what an earlier load put there.
        ASSERT_TRUE(Load(model, ThreeObjectFile()));
        EXPECT_FALSE(LoadModel(model, c.path.c_str()));
        ASSERT_EQ(messages.boxes().size(), 1u);
        EXPECT_EQ(messages.boxes()[0].text, c.text);
        EXPECT_EQ(messages.boxes()[0].caption, "Error");
        EXPECT_EQ(model.objectCount, 3);
        EXPECT_EQ(model.materialCount, 2);
    }
}

TEST(ModelLoader, OnlyRegularFilesAreOpenedOthersAreRefusedAtOnce) {
    TempDir dir;
    HostileFiles hostile(dir.path());
    for (const HostileFiles::Name& name : hostile.names()) {
        SCOPED_TRACE(name.what);
        MessageCapture messages;
        HandModel model;
        ASSERT_TRUE(Load(model, ThreeObjectFile()));
        // Starts true so that a callback which did not run, or did not finish, cannot pass for a
        // refusal.
        bool loaded = true;
        // Opening some kinds of path can block until another process writes to them. The reader
        // has to return by itself, and the user sees the same message as for an absent file.
        EXPECT_TRUE(hostile.RunUnblocked([&] { loaded = LoadModel(model, name.path.c_str()); }))
            << "the reader waited for a writer";
        EXPECT_FALSE(loaded);
        ASSERT_EQ(messages.boxes().size(), 1u);
        EXPECT_EQ(messages.boxes()[0].text, "Unable to find the file: " + name.path + "!");
        EXPECT_EQ(messages.boxes()[0].caption, "Error");
        EXPECT_EQ(model.objectCount, 3);
        EXPECT_EQ(model.materialCount, 2);
    }
}

namespace {

// One broken stream and the names that must survive it, in file order. Whatever the breakage,
// loading has to return false; the two lists say how far the reader got first.
struct MalformedCase {
    const char* what;
    Bytes bytes;
    std::vector<std::string> objectsKept;
    std::vector<std::string> materialsKept;
};

// Takes the chunk by value, so the caller's copy keeps its length. The payload is untouched, which
// makes the header disagree with the contents.
Chunk WithLength(Chunk chunk, uint32_t length) {
    chunk.length = length;
    return chunk;
}

// Most cases place a good object before the broken part. Where an After object follows, it is
// expected to be lost: the reader stops at the first error and does not search for the next usable
// chunk. In a triangle, children[0] is the mesh, and inside it children[0] is the vertex list and
// children[1] the face list.
std::vector<MalformedCase> MalformedCases() {
    std::vector<MalformedCase> cases;
    const Chunk good = Triangle("Good");

    {  // a vertex list that claims more than its mesh holds
        Chunk bad = Triangle("Bad");
        bad.children[0].children[0].length = 500;
        cases.push_back(
            {"child runs past its parent",
             Primary({Editor({Material("M"), good, bad, Triangle("After")})}).Serialise(),
             {"Good"},
             {"M"}});
    }
    {  // the primary chunk claims more than the file: all objects are whole
        Chunk primary = Primary({Editor({Material("M"), good, Triangle("Last")})});
        primary.length = primary.TrueLength() + 1000;
        Chunk editor = primary.children[0];
        // The editor is the last child of the primary chunk and both grow by 1000, so the editor
        // still fits its parent and the end of the data is the one limit exceeded. Both objects
        // are kept, yet the load is reported as failed.
        editor.length = editor.TrueLength() + 1000;
        primary.children[0] = editor;
        cases.push_back(
            {"primary past the end of the file", primary.Serialise(), {"Good", "Last"}, {"M"}});
    }
    {  // cut in the middle of the last object
        Bytes bytes = Primary({Editor({good, Triangle("Cut")})}).Serialise();
        bytes.resize(bytes.size() - 10);
        cases.push_back({"file ends inside an object", bytes, {"Good"}, {}});
    }
    // A reader that advanced by the stated length would stay on this header for ever, so zero has
    // to be refused.
    cases.push_back(
        {"zero-length chunk",
         Primary({Editor({good, WithLength(Make(0x1234), 0), Triangle("After")})}).Serialise(),
         {"Good"},
         {}});
    // A length counts the six header bytes, so 5 would give a payload of -1 bytes, or a huge
    // number if unsigned.
    cases.push_back(
        {"chunk shorter than its header",
         Primary({Editor({good, WithLength(Make(0x1234, {1, 2, 3, 4}), 5)})}).Serialise(),
         {"Good"},
         {}});
    {
        Bytes bytes = Primary({Editor({good})}).Serialise();
        bytes.insert(bytes.end(), {0x00, 0xB0, 0x06});  // a header cut short
        // The length field occupies bytes 2 to 5, low byte first. Raising it brings the three
        // added bytes inside the primary chunk. Setting one byte is enough just while the whole
        // file stays under 256 bytes.
        bytes[2] = static_cast<uint8_t>(bytes.size());
        cases.push_back({"header cut by the end of its parent", bytes, {"Good"}, {}});
    }
    {  // 65535 vertices announced, three present
        Chunk bad = Triangle("Bad");
        // The count is the first two bytes of the list, low byte first, so both must be 0xFF to
        // give 65535. The count has to be checked against the bytes present before it is relied
        // on.
        bad.children[0].children[0].data[0] = 0xFF;
        bad.children[0].children[0].data[1] = 0xFF;
        cases.push_back(
            {"huge vertex count", Primary({Editor({good, bad})}).Serialise(), {"Good"}, {}});
    }
    {  // one vertex announced, three present
        Chunk bad = Triangle("Bad");
        // A surplus is refused as well as a shortage: one vertex accounts for 2 + 12 bytes, and
        // the other two leave 24 unexplained.
        bad.children[0].children[0].data[0] = 1;
        cases.push_back({"vertex list longer than its count",
                         Primary({Editor({good, bad})}).Serialise(),
                         {"Good"},
                         {}});
    }
    {
        Chunk bad = Triangle("Bad");
        bad.children[0].children[1].data[0] = 0xFF;  // 255 faces, one present
        cases.push_back(
            {"huge face count", Primary({Editor({good, bad})}).Serialise(), {"Good"}, {}});
    }
    // One coordinate pair needs 2 + 8 = 10 bytes and the payload has 18, enough for a second pair
    // that the count does not announce.
    cases.push_back(
        {"texture coordinates longer than their count",
         Primary({Editor({good, Object("Bad", {VertexList({{0, 0, 0}}),
                                               Make(0x4140, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                             0, 0, 0, 0, 0})})})})
             .Serialise(),
         {"Good"},
         {}});
    // Three vertices allow indices 0 to 2, so 3 is the smallest index out of range.
    cases.push_back({"face index at vertexCount",
                     Primary({Editor({good,
                                      Object("Bad", {VertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                                                     FaceList({{0, 1, 3}})}),
                                      Triangle("After")})})
                         .Serialise(),
                     {"Good"},
                     {}});
    cases.push_back({"faces without vertices",
                     Primary({Editor({good, Object("Bad", {FaceList({{0, 0, 0}})})})}).Serialise(),
                     {"Good"},
                     {}});
    // Having no texture coordinates at all is fine, as Pouce1 shows. Once a mesh has some, a face
    // may not name a vertex beyond them: here there are two pairs and the face uses vertex 2.
    cases.push_back(
        {"face names a vertex without texture coordinates",
         Primary(
             {Editor({good, Object("Bad", {VertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                                           MapCoords({{0, 0}, {1, 0}}), FaceList({{0, 1, 2}})})})})
             .Serialise(),
         {"Good"},
         {}});
    // The bad chunk comes after the editor, so the object has already been read and is kept.
    cases.push_back({"version on five bytes",
                     Primary({Editor({good}), Make(0x0002, {4, 0, 0, 0, 0})}).Serialise(),
                     {"Good"},
                     {}});
    {
        Chunk bad = Make(0x4000, {'a', 'b', 'c'});  // name without its 0
        cases.push_back(
            {"object name without end", Primary({Editor({good, bad})}).Serialise(), {"Good"}, {}});
    }
    {
        // The material's name is intact, but a material broken off partway must not be added. Good
        // comes after it and is not reached, hence the empty object list.
        Chunk bad = Material("Half");
        bad.children[1].children[0].length = 100;  // colour sub-chunk past its parent
        cases.push_back({"half-read material",
                         Primary({Editor({Material("M"), bad, good})}).Serialise(),
                         {},
                         {"M"}});
    }
    {
        Chunk nested = good;
        // The lengths here all agree, so depth is the sole reason for refusal. A reader that calls
        // itself for nested chunks needs such a limit, or a small file could exhaust the stack.
        for (int i = 0; i < 200; ++i) nested = Make(0x3D3D, {}, {MeshVersion(), nested});
        cases.push_back({"editor chunks nested 200 deep", Primary({nested}).Serialise(), {}, {}});
    }
    {
        Chunk mesh = Mesh({VertexList({{0, 0, 0}})});
        for (int i = 0; i < 200; ++i) mesh = Mesh({mesh});
        // An object's name comes before its child chunks, so it is passed as the payload with the
        // mesh after it.
        Bytes name;
        PutText(name, "Deep");
        cases.push_back({"meshes nested 200 deep",
                         Primary({Editor({good, Make(0x4000, name, {mesh})})}).Serialise(),
                         {"Good"},
                         {}});
    }
    {
        Bytes bytes = Primary({Editor({good})}).Serialise();
        // The id is still right, so this is reported as a malformed file and not as one without a
        // primary chunk.
        bytes[2] = 3;  // primary length below a header
        bytes[3] = bytes[4] = bytes[5] = 0;
        cases.push_back({"primary shorter than its header", bytes, {}, {}});
    }
    return cases;
}

}  // namespace

TEST(ModelLoader, MalformedFilesStopAndKeepWhatWasReadWhole) {
    for (const MalformedCase& c : MalformedCases()) {
        SCOPED_TRACE(c.what);
        MessageCapture messages;
        HandModel model;
        EXPECT_FALSE(Load(model, c.bytes, "bad.3ds"));
        EXPECT_EQ(ObjectNames(model), c.objectsKept);
        EXPECT_EQ(MaterialNames(model), c.materialsKept);
        // The counters must match the vectors even after a half-read object or material has been
        // discarded.
        EXPECT_EQ(model.objectCount, static_cast<int>(model.objects.size()));
        EXPECT_EQ(model.materialCount, static_cast<int>(model.materials.size()));
        ASSERT_EQ(messages.boxes().size(), 1u);
        EXPECT_EQ(messages.boxes()[0].caption, "Error");
        // Looks for the opening words alone, leaving the rest of the message free to give details.
        EXPECT_NE(messages.boxes()[0].text.find("Le fichier 3DS bad.3ds est mal formé"),
                  std::string::npos)
            << messages.boxes()[0].text;
        for (const ModelObject& object : model.objects) {
            // Normals are computed even when loading fails, so the kept objects are as complete as
            // those of a good file.
            EXPECT_EQ(object.normals.size(), static_cast<size_t>(object.vertexCount));
        }
    }
}

// Every cut of a good file keeps a prefix of its objects, each one exactly as read
// from the whole file, and never more than was in the file before the cut.
TEST(ModelLoader, EveryTruncationKeepsAWholePrefix) {
    const Bytes full = ThreeObjectFile();
    HandModel reference;
    {
        // The block ends this capture before the loop creates its own.
        MessageCapture messages;
        ASSERT_TRUE(Load(reference, full));
    }
    // The cut grows by one byte per round, so an object once kept must stay kept in later rounds.
    size_t lastKept = 0;
    for (size_t size = 0; size < full.size(); ++size) {
        SCOPED_TRACE(size);
        MessageCapture messages;
        HandModel model;
        const Bytes cut(full.begin(), full.begin() + size);
        const bool loaded = Load(model, cut);
        // The keyframer chunk at the end is not needed by the model, but a cut file
        // is still reported.
        EXPECT_FALSE(loaded);
        ASSERT_EQ(messages.boxes().size(), 1u);
        EXPECT_EQ(messages.boxes()[0].caption, "Error");
        // Asserted because the loop below indexes the reference model with the same k.
        ASSERT_LE(model.objects.size(), reference.objects.size());
        EXPECT_GE(model.objects.size(), lastKept);
        lastKept = model.objects.size();
        for (size_t k = 0; k < model.objects.size(); ++k) {
            const ModelObject& a = model.objects[k];
            const ModelObject& b = reference.objects[k];
            EXPECT_STREQ(a.name, b.name);
            ASSERT_EQ(a.vertexCount, b.vertexCount);
            ASSERT_EQ(a.faceCount, b.faceCount);
            EXPECT_EQ(a.materialIndex, b.materialIndex);
            EXPECT_EQ(a.textured, b.textured);
            for (int i = 0; i < a.vertexCount; ++i) EXPECT_EQ(a.vertices[i].z, b.vertices[i].z);
        }
        for (size_t m = 0; m < model.materials.size(); ++m) {
            EXPECT_STREQ(model.materials[m].name, reference.materials[m].name);
            EXPECT_STREQ(model.materials[m].textureFile, reference.materials[m].textureFile);
        }
    }
    // The final chunk takes 6 + 64 = 70 bytes. The last 70 cuts therefore contain the three
    // objects whole, and the count must have reached 3 although those loads failed too.
    EXPECT_EQ(lastKept, reference.objects.size());
}
