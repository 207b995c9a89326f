#define GL_GLEXT_PROTOTYPES 1
#include "HandDrawing.h"

#include <GL/freeglut.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BmpImage.h"
#include "Files.h"
#include "JointFeed.h"
#include "LayerOcclusion.h"
#include "Message.h"
#include "ScreenBounds.h"
#include "ScreenCopy.h"
#include "StillLayer.h"

const FingerChain kFingerChains[5] = {
    {{1, 2, 3}, {{-0.9f, -0.2f, 3.0f}, {-1.86f, -0.35f, 1.45f}, {-2.09f, -0.43f, 0.27f}}},
    {{5, 6, 7}, {{-0.7f, 0.0f, 0.0f}, {-0.9f, 0.0f, -1.46f}, {-0.97f, -0.3f, -2.27f}}},
    {{9, 10, 11}, {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.85f}, {-0.1f, -0.27f, -2.86f}}},
    {{13, 14, 15}, {{0.65f, 0.0f, 0.0f}, {0.86f, 0.0f, -1.65f}, {0.78f, -0.27f, -2.65f}}},
    {{17, 18, 19}, {{1.22f, 0.0f, 0.45f}, {1.5f, 0.0f, -0.77f}, {1.48f, -0.23f, -1.58f}}},
};
const int kPalmParts[4] = {4, 8, 12, 16};

namespace {

constexpr int kSceneOffset[3] = {1, 1, 0};
constexpr GLenum kDrawMode = GL_TRIANGLES;

}  // namespace

void LoadTexture(GLuint* table, const char* file, int index) {
    if (index < 0 || index >= kTextureTableSize) return;
    std::optional<platform::RgbImage> image = platform::LoadBmp(file);
    if (!image) return;  // the image layer has said why; the material stays untextured
    glGenTextures(1, &table[index]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, table[index]);
    GLint built = gluBuild2DMipmaps(GL_TEXTURE_2D, 3, image->width, image->height, GL_RGB,
                                    GL_UNSIGNED_BYTE, image->pixels.data());
    if (built != 0) {
        glDeleteTextures(1, &table[index]);
        table[index] = 0;
        platform::ShowMessage(std::string("Impossible de créer la texture de ") + file + " : " +
                                  reinterpret_cast<const char*>(gluErrorString(built)),
                              "Error");
        return;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
}

namespace {

constexpr const char* kModelFile = "hand.3ds";

// A texture is looked for like the model, and then beside the model it belongs to; a
// name found nowhere is kept as it is, so that the image layer's message names it.
std::string TexturePath(const char* name, const std::string& modelFolder) {
    const std::string found = platform::FindDataFile(name);
    if (!found.empty()) return found;
    if (!modelFolder.empty()) {
        const std::filesystem::path beside = std::filesystem::path(modelFolder) / name;
        if (platform::FileExists(beside.string())) return beside.string();
    }
    return name;
}

}  // namespace

void LoadModelAndTextures() {
    ViewerState& viewer = Viewer();
    // Read outside the lock: a message box shown meanwhile waits for the main program's
    // thread, which must stay free to run SetAxe.
    HandModel loaded;
    // The current folder first, then the program's data folder (an installed program
    // started from anywhere); a model found nowhere is reported under its own name.
    const std::string modelPath = platform::FindDataFile(kModelFile);
    LoadModel(loaded, modelPath.empty() ? kModelFile : modelPath.c_str());
    const std::string modelFolder =
        modelPath.empty() ? std::string() : std::filesystem::path(modelPath).parent_path().string();
    for (int i = 0; i < loaded.materialCount && i < static_cast<int>(loaded.materials.size());
         ++i) {
        ModelMaterial& material = loaded.materials[static_cast<std::size_t>(i)];
        material.textureFile[sizeof material.textureFile - 1] = '\0';
        if (material.textureFile[0] != '\0') {
            const std::string texture = TexturePath(material.textureFile, modelFolder);
            LoadTexture(viewer.textureTable, texture.c_str(), i);
        }
    }
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    {
        std::lock_guard<std::mutex> guard(viewer.lock);
        viewer.model = std::move(loaded);
        PublishPose(viewer);
    }
    // The geometry, its materials and textures never change once loaded: each object is
    // prepared once, on the graphics side, and every frame only calls it.
    BuildObjectLists();
}

namespace {

// How object k is coloured: with the texture of its material (textured), else in its
// material's colour at each corner, or in white when colour is null.
struct ObjectLook {
    bool textured = false;
    GLuint texture = 0;  // when textured
    const unsigned char* colour = nullptr;
};

ObjectLook LookOf(const HandModel& model, const GLuint* textureTable, int k) {
    const ModelObject& object = model.objects[static_cast<std::size_t>(k)];
    const int material = object.materialIndex;
    // A textured object is drawn in white with the texture of its material, the one its last
    // face-material chunk named: a material without a texture file has none (entry 0), and
    // the object then shows white. The table holds materials 0 to 99 only; a texture file that
    // could not be read was reported: those objects are drawn untextured, in their colour.
    const bool inTable = object.textured && material >= 0 && material < kTextureTableSize;
    const bool materialNamesFile =
        material >= 0 && material < model.materialCount &&
        static_cast<std::size_t>(material) < model.materials.size() &&
        model.materials[static_cast<std::size_t>(material)].textureFile[0] != 0;
    ObjectLook look;
    look.textured = inTable && (textureTable[material] != 0 || !materialNamesFile);
    if (look.textured) look.texture = textureTable[material];
    if (!look.textured && model.materialCount > 0 && material >= 0 &&
        material < model.materialCount &&
        static_cast<std::size_t>(material) < model.materials.size()) {
        look.colour = model.materials[static_cast<std::size_t>(material)].colour;
    }
    return look;
}

// The render state of the look, set before the object's triangles are sent.
void ApplyLook(const ObjectLook& look) {
    if (look.textured) {
        glEnable(GL_TEXTURE_2D);
        glColor3ub(255, 255, 255);
        glBindTexture(GL_TEXTURE_2D, look.texture);
    } else {
        glDisable(GL_TEXTURE_2D);
        glColor3ub(255, 255, 255);
    }
}

// Sends object k's triangles as the drawing has always sent them: one begin/end, and per
// corner its normal, then its texture coordinate or its material's colour, then its position.
void SendObject(const HandModel& model, const GLuint* textureTable, int k) {
    const ModelObject& object = model.objects[static_cast<std::size_t>(k)];
    const ObjectLook look = LookOf(model, textureTable, k);
    const bool textured = look.textured;
    const unsigned char* colour = look.colour;
    ApplyLook(look);
    const std::size_t vertexCount = std::min(object.vertices.size(), object.normals.size());
    const std::size_t mapCount = object.mapCoords.size();
    glBegin(kDrawMode);
    for (const ModelFace& face : object.faces) {
        for (int corner = 0; corner < 3; ++corner) {
            const int index = face.index[corner];
            if (index < 0 || static_cast<std::size_t>(index) >= vertexCount) continue;
            const std::size_t v = static_cast<std::size_t>(index);
            glNormal3f(object.normals[v].x, object.normals[v].y, object.normals[v].z);
            if (textured) {
                if (v < mapCount) glTexCoord2f(object.mapCoords[v].u, object.mapCoords[v].v);
            } else if (colour != nullptr) {
                glColor3ub(colour[0], colour[1], colour[2]);
            }
            glVertex3f(object.vertices[v].x, object.vertices[v].y, object.vertices[v].z);
        }
    }
    glEnd();
}

bool HoldsObject(const HandModel& model, int k) {
    return k >= 0 && k < model.objectCount && static_cast<std::size_t>(k) < model.objects.size();
}

// An object's vertices in a buffer, for the frames that draw over the still layer only the
// triangles that can show there. Each vertex holds what SendObject sends at a corner that
// names it: its normal, texture coordinate and position, the same values; and the corners
// name them in the same order, so that a triangle drawn from here gives the pixels it gives
// from the list.
struct ObjectArrays {
    bool usable = false;
    ObjectLook look;                // white: textured or not, never a colour per corner
    GLuint buffer = 0;              // per vertex: position, normal, texture coordinate
    std::vector<int> cornerVertex;  // the corners SendObject sends, in order: their vertex
    // The triangles that showed over the layer when last found, for this matrix, that
    // drawing of the layer and the back faces culled or not.
    screen_bounds::Matrix modelview{};
    long layerDrawing = -1;
    bool culled = true;
    std::vector<std::uint32_t> visible;
};

// Never destroyed, as the viewer's state.
std::vector<ObjectArrays>& Arrays() {
    static std::vector<ObjectArrays>* const arrays = new std::vector<ObjectArrays>;
    return *arrays;
}

bool HasBufferObjects() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version != nullptr &&
           ((version[0] >= '2' && version[0] <= '9') ||
            (version[0] == '1' && version[1] == '.' && version[2] >= '5' && version[2] <= '9'));
}

constexpr int kVertexFloats = 8;

// The buffers of the objects drawn in white, textured or not: those whose corners carry
// nothing but what their vertex holds (an object in its material's colour sends it at every
// corner, and stays with its list). A textured object short of a texture coordinate carries
// the last one sent from corner to corner, which only the lists reproduce: then no object
// gets a buffer, so that none changes what such an object carries.
void BuildObjectArrays(const HandModel& model, const GLuint* textureTable, int count) {
    std::vector<ObjectArrays>& table = Arrays();
    table.assign(static_cast<std::size_t>(count), ObjectArrays{});
    if (!HasBufferObjects()) return;
    for (int k = 0; k < count; ++k) {
        const ModelObject& object = model.objects[static_cast<std::size_t>(k)];
        if (!LookOf(model, textureTable, k).textured) continue;
        const std::size_t vertexCount = std::min(object.vertices.size(), object.normals.size());
        for (const ModelFace& face : object.faces)
            for (int index : face.index)
                if (index >= 0 && static_cast<std::size_t>(index) < vertexCount &&
                    static_cast<std::size_t>(index) >= object.mapCoords.size()) {
                    table.clear();
                    return;
                }
    }
    for (int k = 0; k < count; ++k) {
        const ModelObject& object = model.objects[static_cast<std::size_t>(k)];
        const ObjectLook look = LookOf(model, textureTable, k);
        if (!look.textured && look.colour != nullptr) continue;
        const std::size_t vertexCount = std::min(object.vertices.size(), object.normals.size());
        ObjectArrays& arrays = table[static_cast<std::size_t>(k)];
        // A corner that names no vertex is not sent: the triangles after it start one corner
        // later, here as in the list.
        for (const ModelFace& face : object.faces)
            for (int index : face.index)
                if (index >= 0 && static_cast<std::size_t>(index) < vertexCount)
                    arrays.cornerVertex.push_back(index);
        if (arrays.cornerVertex.size() < 3) continue;
        std::vector<GLfloat> data;
        data.reserve(vertexCount * kVertexFloats);
        for (std::size_t v = 0; v < vertexCount; ++v) {
            // A vertex that no corner names may have no texture coordinate: it is not drawn.
            const ModelVec2 map = look.textured && v < object.mapCoords.size() ? object.mapCoords[v]
                                                                               : ModelVec2{0, 0};
            const GLfloat vertex[kVertexFloats] = {object.vertices[v].x,
                                                   object.vertices[v].y,
                                                   object.vertices[v].z,
                                                   object.normals[v].x,
                                                   object.normals[v].y,
                                                   object.normals[v].z,
                                                   map.u,
                                                   map.v};
            data.insert(data.end(), vertex, vertex + kVertexFloats);
        }
        glGenBuffers(1, &arrays.buffer);
        if (arrays.buffer == 0) continue;
        glBindBuffer(GL_ARRAY_BUFFER, arrays.buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(GLfloat)),
                     data.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        arrays.look = look;
        arrays.usable = glGetError() == GL_NO_ERROR;
    }
}

}  // namespace

void BuildObjectLists() {
    ViewerState& viewer = Viewer();
    const HandModel& model = viewer.model;
    const int count = std::min(model.objectCount, static_cast<int>(model.objects.size()));
    if (count <= 0 || viewer.objectLists != 0) return;
    BuildObjectArrays(model, viewer.textureTable, count);
    const GLuint base = glGenLists(count);
    if (base == 0) return;  // no lists to be had: DrawObject sends the triangles itself
    for (int k = 0; k < count; ++k) {
        glNewList(base + static_cast<GLuint>(k), GL_COMPILE);
        SendObject(model, viewer.textureTable, k);
        glEndList();
    }
    viewer.objectLists = base;
    viewer.objectListCount = count;
}

void DrawObject(int k) {
    const ViewerState& viewer = Viewer();
    if (!HoldsObject(viewer.model, k)) return;
    if (viewer.objectLists != 0 && k < viewer.objectListCount) {
        glCallList(viewer.objectLists + static_cast<GLuint>(k));
    } else {
        SendObject(viewer.model, viewer.textureTable, k);
    }
}

namespace {

using screen_bounds::Matrix;
using screen_bounds::PixelRect;

float Rotation(const HandPose& pose, int k, int axis) {
    return k < pose.objectCount && k < kHandObjectCount ? pose.rotation[k][axis] : 0.0f;
}

// The transformations of the posed hand, in the order the drawing applies them, both to
// OpenGL (when drawing) and to a CPU copy that tells where each object lands: the same
// sequence, so that the two never disagree about which matrix an object gets.
class PosedHand {
public:
    explicit PosedHand(const HandPose& pose) : pose_(pose) {}

    // Calls visit(k, modelview) for every object in drawing order, with the matrix that
    // OpenGL holds when object k is drawn.
    template <typename Visit>
    void Walk(Visit visit) const {
        const double eye[3] = {static_cast<double>(pose_.camera.eye[0]),
                               static_cast<double>(pose_.camera.eye[1]),
                               static_cast<double>(pose_.camera.eye[2])};
        const double centre[3] = {0, 0, 0}, up[3] = {0, 1, 0};
        Matrix m = screen_bounds::LookAt(eye, centre, up);
        m = Times(m, screen_bounds::Rotation(static_cast<float>(pose_.camera.sceneTilt), 1, 0, 0));
        m = Times(m, screen_bounds::Translation(kSceneOffset[0], kSceneOffset[1], kSceneOffset[2]));
        m = Turn(m, kWristPivot, 0, true);
        visit(0, m);
        for (int part : kPalmParts) visit(part, m);
        for (const FingerChain& chain : kFingerChains) {
            Matrix segment = m;
            for (int s = 0; s < 3; ++s) {
                segment = Turn(segment, chain.pivots[s], chain.objects[s], false);
                visit(chain.objects[s], segment);
            }
        }
    }

    // The same into OpenGL's modelview matrix, drawing the objects that draw(k) picks.
    template <typename Pick>
    void Draw(Pick draw) const {
        Draw(draw, [](int k) { DrawObject(k); });
    }

    // The same, each object picked drawn by paint(k).
    template <typename Pick, typename Paint>
    void Draw(Pick draw, Paint paint) const {
        glLoadIdentity();
        gluLookAt(pose_.camera.eye[0], pose_.camera.eye[1], pose_.camera.eye[2], 0, 0, 0, 0, 1, 0);
        glRotatef(static_cast<float>(pose_.camera.sceneTilt), 1, 0, 0);
        glTranslatef(kSceneOffset[0], kSceneOffset[1], kSceneOffset[2]);

        glTranslatef(kWristPivot.x, kWristPivot.y, kWristPivot.z);
        glRotatef(Rotation(pose_, 0, 0), 1, 0, 0);
        glRotatef(Rotation(pose_, 0, 1), 0, 1, 0);
        glRotatef(Rotation(pose_, 0, 2), 0, 0, 1);
        glTranslatef(-kWristPivot.x, -kWristPivot.y, -kWristPivot.z);

        glPushMatrix();
        if (draw(0)) paint(0);
        glPopMatrix();
        for (int part : kPalmParts) {
            if (draw(part)) paint(part);
        }

        for (const FingerChain& chain : kFingerChains) {
            glPushMatrix();
            for (int segment = 0; segment < 3; ++segment) {
                const Pivot& p = chain.pivots[segment];
                const int k = chain.objects[segment];
                glTranslatef(p.x, p.y, p.z);
                glRotatef(Rotation(pose_, k, 0), 1, 0, 0);
                glRotatef(Rotation(pose_, k, 1), 0, 1, 0);
                glTranslatef(-p.x, -p.y, -p.z);
                if (draw(k)) {
                    glPushMatrix();
                    paint(k);
                    glPopMatrix();
                }
            }
            glPopMatrix();
        }
    }

private:
    static Matrix Times(const Matrix& a, const Matrix& b) { return screen_bounds::Multiply(a, b); }

    // About the pivot by the object's X then Y rotation (and Z for the wrist).
    Matrix Turn(Matrix m, const Pivot& p, int k, bool withZ) const {
        m = Times(m, screen_bounds::Translation(p.x, p.y, p.z));
        m = Times(m, screen_bounds::Rotation(Rotation(pose_, k, 0), 1, 0, 0));
        m = Times(m, screen_bounds::Rotation(Rotation(pose_, k, 1), 0, 1, 0));
        if (withZ) m = Times(m, screen_bounds::Rotation(Rotation(pose_, k, 2), 0, 0, 1));
        return Times(m, screen_bounds::Translation(-p.x, -p.y, -p.z));
    }

    const HandPose& pose_;
};

// What the window's back buffer holds: the picture of these matrices, projection, viewport
// and render state. Viewer thread only.
struct DrawnScene {
    Matrix projection{};
    GLint viewport[4] = {};
    RenderOptions options;
    int objectCount = -1;
    Matrix modelview[kHandObjectCount] = {};
    PixelRect rect[kHandObjectCount];
};

// What the still layer holds: the picture of its objects as drawn in this scene.
struct LayerScene {
    bool valid = false;
    DrawnScene scene;
    // The deepest value of its depth, by tiles; and which drawing of the layer this is.
    layer_occlusion::DepthTiles depth;
    long drawing = 0;
};

bool SameOptions(const RenderOptions& a, const RenderOptions& b) {
    return a.wireframe == b.wireframe && a.lightingOff == b.lightingOff &&
           a.cullingOff == b.cullingOff;
}

// The same projection, viewport, render state and number of objects.
bool SameView(const DrawnScene& a, const DrawnScene& b) {
    return a.projection == b.projection &&
           std::memcmp(a.viewport, b.viewport, sizeof a.viewport) == 0 &&
           SameOptions(a.options, b.options) && a.objectCount == b.objectCount;
}

// Never destroyed, as the viewer's state: the viewer thread may still draw while the
// process ends.
struct FrameState {
    DrawnScene drawn;
    // The picture of drawn, kept in the window's back buffer and shown by copies of the parts
    // that changed.
    screen_copy::KeptPicture back;
    LayerScene layer;
    bool useLayer = true;
};

// The objects that the still layer holds: those at the start of the drawing's order that no
// joint value of the glove moves (the wrist, the palm and the thumb's base; keys can turn
// the wrist and the thumb's base, and the layer is then drawn again). They are drawn first,
// so that the layer is the very state of the picture's pixels once they are drawn, and the
// other objects can be drawn over it.
// Never destroyed, as the frame's state: destroyed at exit, it would be read by a frame
// the viewer thread draws while the process ends.
const std::vector<int>& LayerObjects() {
    static const std::vector<int>* const objects = new std::vector<int>([] {
        // The drawing's order is the order in which the posed hand visits its objects.
        std::vector<int> order;
        PosedHand(HandPose{}).Walk([&order](int k, const Matrix&) { order.push_back(k); });
        std::vector<int> still;
        for (int k : order) {
            for (const AxeTarget& target : kAxeTargets)
                if (target.object == k) return still;
            still.push_back(k);
        }
        return still;
    }());
    return *objects;
}

bool InLayer(int k) {
    const std::vector<int>& objects = LayerObjects();
    return std::find(objects.begin(), objects.end(), k) != objects.end();
}

// Whether the layer's objects have the same matrices in both scenes.
bool SameLayerObjects(const DrawnScene& a, const DrawnScene& b) {
    for (int k : LayerObjects()) {
        if (k < a.objectCount && a.modelview[k] != b.modelview[k]) return false;
    }
    return true;
}

// Copies the still layer into rects, when it holds: the frame then draws only the objects
// after the layer's. A refused copy gives the layer up for good.
bool StartFromLayer(FrameState& frame, bool holds, const std::vector<PixelRect>& rects) {
    if (!holds) return false;
    if (!still_layer::CopyInto(rects)) {
        frame.layer.valid = false;
        return false;
    }
    Viewer().layerFrames.fetch_add(1, std::memory_order_relaxed);
    return true;
}

FrameState& Frame() {
    static FrameState* const state = new FrameState;
    return *state;
}

// Draws object k over the still layer, with modelview as OpenGL holds it: from its buffer,
// when it has one, only its triangles that can show over the layer; else all of them, from
// its list. The wireframe view's lines are left to the list.
void DrawOverLayer(int k, const Matrix& modelview, const DrawnScene& scene) {
    ViewerState& viewer = Viewer();
    const LayerScene& layer = Frame().layer;
    std::vector<ObjectArrays>& table = Arrays();
    if (viewer.options.wireframe || k < 0 || static_cast<std::size_t>(k) >= table.size() ||
        !table[static_cast<std::size_t>(k)].usable) {
        DrawObject(k);
        return;
    }
    ObjectArrays& arrays = table[static_cast<std::size_t>(k)];
    const bool culled = !viewer.options.cullingOff;
    if (arrays.layerDrawing != layer.drawing || arrays.modelview != modelview ||
        arrays.culled != culled) {
        const screen_bounds::Viewport viewport{scene.viewport[0], scene.viewport[1],
                                               scene.viewport[2], scene.viewport[3]};
        layer_occlusion::VisibleTriangles(
            viewer.model.objects[static_cast<std::size_t>(k)].vertices, arrays.cornerVertex,
            modelview, scene.projection, viewport, layer.depth, culled, arrays.visible);
        arrays.layerDrawing = layer.drawing;
        arrays.modelview = modelview;
        arrays.culled = culled;
    }
    if (arrays.visible.empty()) return;
    ApplyLook(arrays.look);
    glBindBuffer(GL_ARRAY_BUFFER, arrays.buffer);
    const GLsizei stride = kVertexFloats * sizeof(GLfloat);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, nullptr);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, stride, reinterpret_cast<const void*>(3 * sizeof(GLfloat)));
    const bool textured = arrays.look.textured;
    if (textured) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(6 * sizeof(GLfloat)));
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(arrays.visible.size()), GL_UNSIGNED_INT,
                   arrays.visible.data());
    if (textured) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Beyond this share of the window, one whole redraw costs less than the passes.
constexpr double kWholeRedrawShare = 0.6;

}  // namespace

void DrawHandFrame() {
    ViewerState& viewer = Viewer();
    FrameState& frame = Frame();
    const HandPose pose = TakePose();
    const PosedHand hand(pose);
    const int objects = std::min(pose.objectCount, kHandObjectCount);

    DrawnScene now;
    glGetDoublev(GL_PROJECTION_MATRIX, now.projection.data());
    glGetIntegerv(GL_VIEWPORT, now.viewport);
    now.options = viewer.options;
    now.objectCount = objects;
    hand.Walk([&now](int k, const Matrix& m) { now.modelview[k] = m; });
    const screen_bounds::Viewport viewport{now.viewport[0], now.viewport[1], now.viewport[2],
                                           now.viewport[3]};

    const bool viewChanged = !SameView(now, frame.drawn);
    // The still layer holds when it was drawn in this view with the same matrices for its
    // objects. A stale layer is drawn again once its objects stand still (not while a key
    // turns the wrist or the camera, frame after frame), in a frame drawn whole: drawing into
    // the layer costs the window's back buffer its pixels.
    LayerScene& layer = frame.layer;
    bool layerHolds = frame.useLayer && layer.valid && SameView(now, layer.scene) &&
                      SameLayerObjects(now, layer.scene);
    const bool layerWanted =
        frame.useLayer && !layerHolds && !LayerObjects().empty() && !viewChanged &&
        SameLayerObjects(now, frame.drawn) &&
        still_layer::Prepare(now.viewport[0] + now.viewport[2], now.viewport[1] + now.viewport[3]);

    bool whole = layerWanted || viewChanged || !screen_copy::Available() || !frame.back.Holds();
    std::vector<PixelRect> dirty;
    for (int k = 0; k < objects; ++k) {
        const bool moved = whole || now.modelview[k] != frame.drawn.modelview[k];
        now.rect[k] = moved ? screen_bounds::ScreenRect(
                                  viewer.model.objects[static_cast<std::size_t>(k)].vertices,
                                  now.modelview[k], now.projection, viewport)
                            : frame.drawn.rect[k];
        if (moved && !whole) {
            dirty.push_back(frame.drawn.rect[k]);
            dirty.push_back(now.rect[k]);
        }
    }
    if (!whole) {
        dirty = screen_bounds::MergeRects(std::move(dirty));
        long area = 0;
        for (const PixelRect& r : dirty) area += r.Area();
        whole = area > kWholeRedrawShare * static_cast<double>(viewport.width) * viewport.height;
    }

    if (layerWanted) {
        std::vector<float> depth;
        int depthBits = 0;
        PixelRect reach;  // where the layer's objects can draw, as the frame found it
        for (int k : LayerObjects()) {
            if (k < objects) reach = screen_bounds::Union(reach, now.rect[k]);
        }
        still_layer::Render([&hand] { hand.Draw([](int k) { return InLayer(k); }); }, reach, &depth,
                            &depthBits);
        layer.valid = true;
        layer.scene = now;
        layer.depth.Build(depth, viewport, depthBits);
        ++layer.drawing;
        layerHolds = true;
    }
    // Over the still layer, each object after the layer's is drawn in its triangles that can
    // show there.
    const auto overLayer = [&now](int k) { DrawOverLayer(k, now.modelview[k], now); };
    if (whole) {
        const PixelRect all{now.viewport[0], now.viewport[1], now.viewport[0] + now.viewport[2],
                            now.viewport[1] + now.viewport[3]};
        const bool fromLayer = StartFromLayer(frame, layerHolds, {all});
        if (fromLayer) {
            hand.Draw([](int k) { return !InLayer(k); }, overLayer);
        } else {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            hand.Draw([](int) { return true; });
        }
        frame.back.DrewWhole();
    } else if (!dirty.empty()) {
        // Only the pixels that an object which moved covered or covers now: each is cleared
        // and gets the fragments of every object that reaches it, in the drawing's order,
        // with the same matrices, hence the very pixels of a whole redraw. From the still
        // layer, the pixels start as those of the clear and of the layer's objects, and only
        // the objects after them are drawn, and of those only the triangles that can show
        // over the layer.
        const bool fromLayer = StartFromLayer(frame, layerHolds, dirty);
        glEnable(GL_SCISSOR_TEST);
        for (const PixelRect& r : dirty) {
            glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
            if (fromLayer) {
                hand.Draw([&now, &r](int k) { return now.rect[k].Intersects(r) && !InLayer(k); },
                          overLayer);
            } else {
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                hand.Draw([&now, &r](int k) { return now.rect[k].Intersects(r); });
            }
            frame.back.DrewPart(r);
        }
        glDisable(GL_SCISSOR_TEST);
        viewer.partialFrames.fetch_add(1, std::memory_order_relaxed);
    }
    frame.drawn = now;
    glFlush();
}

void RedrawWholeNextFrame() {
    Frame().back.Forget();
}

void UseStillLayer(bool use) {
    Frame().useLayer = use;
}

void ShowHandFrame() {
    FrameState& frame = Frame();
    frame.back.Show(frame.drawn.viewport);
}

namespace {

// After a reshape the software renderer may still hold the 3D window's buffers at the size
// they had when it last looked, which happens only after a swap: the picture would be
// drawn at the old size and shown cut and shifted. A depth read at the window's far corner
// tells: inside a buffer of the window's size the corner exists and the point beyond it
// does not. A stale buffer is swapped once unchanged (it holds the last frame, which the
// screen shows already), which makes the renderer take the new size for the frame.
void TakeWindowSize() {
    const int width = glutGet(GLUT_WINDOW_WIDTH), height = glutGet(GLUT_WINDOW_HEIGHT);
    if (width <= 0 || height <= 0) return;
    GLfloat depth[2][2] = {{-1.0f, -1.0f}, {-1.0f, -1.0f}};
    glReadPixels(width - 1, height - 1, 2, 2, GL_DEPTH_COMPONENT, GL_FLOAT, depth);
    const bool cornerInside = depth[0][0] >= 0.0f;
    const bool beyondInside = depth[0][1] >= 0.0f || depth[1][0] >= 0.0f;
    if (cornerInside && !beyondInside) return;
    Frame().back.Swap();
}

}  // namespace

void DisplayHand() {
    StopHereWhenExiting();
    ViewerState& viewer = Viewer();
    viewer.lastMainFrame = std::chrono::steady_clock::now();
    if (viewer.reshaped) {
        viewer.reshaped = false;
        TakeWindowSize();
    }
    DrawHandFrame();
    ShowHandFrame();
    viewer.mainFrames.fetch_add(1, std::memory_order_relaxed);
}
