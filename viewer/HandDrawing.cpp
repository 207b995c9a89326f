#include "HandDrawing.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "BmpImage.h"
#include "Files.h"
#include "Message.h"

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
    std::lock_guard<std::mutex> guard(viewer.lock);
    viewer.model = std::move(loaded);
}

void DrawObject(int k) {
    const ViewerState& viewer = Viewer();
    const HandModel& model = viewer.model;
    if (k < 0 || k >= model.objectCount || static_cast<std::size_t>(k) >= model.objects.size()) {
        return;
    }
    const ModelObject& object = model.objects[static_cast<std::size_t>(k)];
    const int material = object.materialIndex;
    // A texture exists only for materials 0 to 99 whose image could be read; any other
    // textured object is drawn as an untextured one.
    const bool textured = object.textured && material >= 0 && material < kTextureTableSize &&
                          viewer.textureTable[material] != 0;
    const unsigned char* colour = nullptr;
    if (textured) {
        glEnable(GL_TEXTURE_2D);
        glColor3ub(255, 255, 255);
        glBindTexture(GL_TEXTURE_2D, viewer.textureTable[material]);
    } else {
        glDisable(GL_TEXTURE_2D);
        glColor3ub(255, 255, 255);
        if (model.materialCount > 0 && material >= 0 && material < model.materialCount &&
            static_cast<std::size_t>(material) < model.materials.size()) {
            colour = model.materials[static_cast<std::size_t>(material)].colour;
        }
    }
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

void DrawHandFrame() {
    const HandPose pose = TakePose();
    auto rotation = [&pose](int k, int axis) {
        return k < pose.objectCount && k < kHandObjectCount ? pose.rotation[k][axis] : 0.0f;
    };

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    gluLookAt(pose.camera.eye[0], pose.camera.eye[1], pose.camera.eye[2], 0, 0, 0, 0, 1, 0);
    glRotatef(static_cast<float>(pose.camera.sceneTilt), 1, 0, 0);
    glTranslatef(kSceneOffset[0], kSceneOffset[1], kSceneOffset[2]);

    glTranslatef(kWristPivot.x, kWristPivot.y, kWristPivot.z);
    glRotatef(rotation(0, 0), 1, 0, 0);
    glRotatef(rotation(0, 1), 0, 1, 0);
    glRotatef(rotation(0, 2), 0, 0, 1);
    glTranslatef(-kWristPivot.x, -kWristPivot.y, -kWristPivot.z);

    glPushMatrix();
    DrawObject(0);
    glPopMatrix();
    for (int part : kPalmParts) DrawObject(part);

    for (const FingerChain& chain : kFingerChains) {
        glPushMatrix();
        for (int segment = 0; segment < 3; ++segment) {
            const Pivot& p = chain.pivots[segment];
            const int k = chain.objects[segment];
            glTranslatef(p.x, p.y, p.z);
            glRotatef(rotation(k, 0), 1, 0, 0);
            glRotatef(rotation(k, 1), 0, 1, 0);
            glTranslatef(-p.x, -p.y, -p.z);
            glPushMatrix();
            DrawObject(k);
            glPopMatrix();
        }
        glPopMatrix();
    }
    glFlush();
}

void DisplayHand() {
    std::lock_guard<std::mutex> frame(Viewer().frameLock);
    DrawHandFrame();
    glutSwapBuffers();
    Viewer().mainFrames.fetch_add(1, std::memory_order_relaxed);
}
