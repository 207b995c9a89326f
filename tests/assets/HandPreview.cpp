/*
 * Draws the jointed hand with fixed-function OpenGL and reads the frame back as an RGB picture.
 * Building a HandRenderer loads the model and uploads its textures, so a context, such as the one
 * from OpenPreviewWindow, must be current by then. Render sets the camera, turns everything about
 * the wrist, then walks five chains of three joints, each joint carrying the ones after it. Every
 * object drawn leaves its modelview matrix in the shared Impl; Project combines it with the
 * projection and viewport of the last frame, so it is meaningful only after a Render.
 */
#include "HandPreview.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <stdexcept>

#include "BmpTestReader.h"
#include "ThreeDsTestReader.h"

namespace preview {
namespace {

// The viewer's camera and scene placement.
constexpr double kEye[3] = {-3, 1, 8};
constexpr double kSceneOffset[3] = {1, 1, 0};
// The point the whole hand turns about, in model coordinates.
constexpr double kWrist[3] = {0, 0, 4};

// Three objects from base to tip, each with the point it turns about. Pivots are given in the
// unbent model's coordinates: every joint moves to its pivot, turns and moves back, so they hold
// however far the joints before it are bent.
struct Chain {
    int objects[3];
    double pivots[3][3];
};
const Chain kChains[5] = {
    {{1, 2, 3}, {{-0.9, -0.2, 3}, {-1.86, -0.35, 1.45}, {-2.09, -0.43, 0.27}}},
    {{5, 6, 7}, {{-0.7, 0, 0}, {-0.9, 0, -1.46}, {-0.97, -0.3, -2.27}}},
    {{9, 10, 11}, {{0, 0, 0}, {0, 0, -1.85}, {-0.1, -0.27, -2.86}}},
    {{13, 14, 15}, {{0.65, 0, 0}, {0.86, 0, -1.65}, {0.78, -0.27, -2.65}}},
    {{17, 18, 19}, {{1.22, 0, 0.45}, {1.5, 0, -0.77}, {1.48, -0.23, -1.58}}},
};

}  // namespace

// Value-initialisation sets all angles to 0, which leaves the model as it was loaded.
Pose RestPose() {
    return Pose{};
}

// The indexes are not checked: object must be 0 to 19 and axis 0 to 2.
Pose PoseWith(int object, int axis, float degrees) {
    Pose p{};
    p[object][axis] = degrees;
    return p;
}

Pose FistPose() {
    Pose p{};
    // These are the first objects of the last four chains. The bends add up along a chain, so the
    // tip ends at -85 - 100 - 70 = -255 degrees from its rest direction.
    for (int base : {5, 9, 13, 17}) {
        p[base][0] = -85;
        p[base + 1][0] = -100;
        p[base + 2][0] = -70;
    }
    p[1][0] = -10;
    p[1][1] = -25;
    p[2][1] = -40;
    p[3][1] = -60;
    return p;
}

// State kept between calls. textures runs parallel to model.materials, and modelview has one slot
// per object, written by DrawObject and read by Project.
struct HandRenderer::Impl {
    testreader::Model model;
    std::vector<GLuint> textures;  // per material, 0 when untextured
    std::array<std::array<GLdouble, 16>, 20> modelview{};
    std::array<GLdouble, 16> projection{};
    std::array<GLint, 4> viewport{};

    void DrawObject(int k) {
        // A model with fewer objects is drawn as far as it goes; the skipped object's matrix is
        // not updated.
        if (k >= static_cast<int>(model.objects.size())) return;
        // Taken before drawing, when the matrix holds camera, tilt, wrist and all joint turns that
        // apply to this object.
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview[k].data());
        const testreader::Object& o = model.objects[k];
        // One material serves the whole object: the last name in its face-material list. -1 means
        // none was found, and the object is then drawn in plain white.
        int material = -1;
        if (!o.faceMaterials.empty())
            for (size_t i = 0; i < model.materials.size(); ++i)
                if (model.materials[i].name == o.faceMaterials.back())
                    material = static_cast<int>(i);
        const bool textured = material >= 0 && textures[material] != 0;
        if (textured) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, textures[material]);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        // Lighting takes its material from the current colour, so white leaves a texture's own
        // colours unchanged apart from the shading.
        glColor3ub(255, 255, 255);
        glBegin(GL_TRIANGLES);
        for (const auto& f : o.faces)
            for (int v : f) {
                // glVertex emits a vertex with the current normal, texture coordinate and colour,
                // so these must be set before it.
                glNormal3d(o.normals[v].x, o.normals[v].y, o.normals[v].z);
                if (textured && !o.mapCoords.empty())
                    glTexCoord2f(o.mapCoords[v][0], o.mapCoords[v][1]);
                if (!textured && material >= 0) {
                    const auto& c = model.materials[material].colour;
                    glColor3ub(c[0], c[1], c[2]);
                }
                glVertex3d(o.vertices[v].x, o.vertices[v].y, o.vertices[v].z);
            }
        glEnd();
    }
};

HandRenderer::HandRenderer(const std::string& folder) : impl_(std::make_shared<Impl>()) {
    impl_->model = testreader::ReadModelFile(folder + "/hand.3ds");
    for (const testreader::Material& m : impl_->model.materials) {
        // 0 is never a generated texture name. It is pushed for untextured materials as well, to
        // keep both lists in step.
        GLuint name = 0;
        if (!m.textureFile.empty()) {
            const testreader::Bmp bmp =
                testreader::ParseBmp(testreader::ReadFileBytes(folder + "/" + m.textureFile));
            // The viewer hands OpenGL the rows bottom-up, as the file stores them.
            std::vector<uint8_t> rows(bmp.rgb.size());
            const size_t stride = static_cast<size_t>(bmp.width) * 3;
            for (int y = 0; y < bmp.height; ++y)
                std::copy(&bmp.rgb[y * stride], &bmp.rgb[y * stride] + stride,
                          &rows[(bmp.height - 1 - y) * stride]);
            glGenTextures(1, &name);
            // The rows are packed without padding. Under the default alignment of 4, an image 5
            // pixels wide would be read in steps of 16 bytes instead of 15 and come out skewed.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glBindTexture(GL_TEXTURE_2D, name);
            gluBuild2DMipmaps(GL_TEXTURE_2D, 3, bmp.width, bmp.height, GL_RGB, GL_UNSIGNED_BYTE,
                              rows.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
        impl_->textures.push_back(name);
    }
}

Picture HandRenderer::Render(const Pose& pose, int width, int height, double tilt) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, static_cast<double>(width) / height, 0.5, 150);
    glMatrixMode(GL_MODELVIEW);

    glClearColor(0, 0, 0, 0);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    gluLookAt(kEye[0], kEye[1], kEye[2], 0, 0, 0, 0, 1, 0);
    // The calls apply to a point in reverse order: the scene offset first, then the tilt about X,
    // then the camera.
    glRotated(tilt, 1, 0, 0);
    glTranslated(kSceneOffset[0], kSceneOffset[1], kSceneOffset[2]);

    // Moving to the wrist, turning and moving back keeps the wrist point fixed. This matrix stays
    // in force to the end of the frame, so palm and fingers all follow it.
    glTranslated(kWrist[0], kWrist[1], kWrist[2]);
    glRotatef(pose[0][0], 1, 0, 0);
    glRotatef(pose[0][1], 0, 1, 0);
    glRotatef(pose[0][2], 0, 0, 1);
    glTranslated(-kWrist[0], -kWrist[1], -kWrist[2]);
    glPushMatrix();
    impl_->DrawObject(0);
    glPopMatrix();
    // These objects belong to no chain: they follow the wrist alone, and their own pose entries
    // are not read.
    for (int k : {4, 8, 12, 16}) impl_->DrawObject(k);

    for (const Chain& chain : kChains) {
        // The outer push restores the wrist matrix for the next chain. Within a chain the joint
        // turns are left to build up, so object 7 is moved by the turns of 5, 6 and 7.
        glPushMatrix();
        for (int s = 0; s < 3; ++s) {
            const double* p = chain.pivots[s];
            const int k = chain.objects[s];
            glTranslated(p[0], p[1], p[2]);
            // Chain joints turn about X and Y only; the Z value of their pose is ignored.
            glRotatef(pose[k][0], 1, 0, 0);
            glRotatef(pose[k][1], 0, 1, 0);
            glTranslated(-p[0], -p[1], -p[2]);
            glPushMatrix();
            impl_->DrawObject(k);
            glPopMatrix();
        }
        glPopMatrix();
    }
    glFinish();

    glGetDoublev(GL_PROJECTION_MATRIX, impl_->projection.data());
    glGetIntegerv(GL_VIEWPORT, impl_->viewport.data());

    Picture picture;
    picture.width = width;
    picture.height = height;
    std::vector<uint8_t> bottomUp(static_cast<size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The frame is never swapped to the front, so the finished picture is in the back buffer.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    picture.rgb.resize(bottomUp.size());
    const size_t stride = static_cast<size_t>(width) * 3;
    // OpenGL delivers the bottom row first, while Picture keeps the top row first.
    for (int y = 0; y < height; ++y)
        std::copy(&bottomUp[y * stride], &bottomUp[y * stride] + stride,
                  &picture.rgb[(height - 1 - y) * stride]);
    return picture;
}

std::array<double, 2> HandRenderer::Project(int object, double x, double y, double z) const {
    GLdouble wx, wy, wz;
    gluProject(x, y, z, impl_->modelview[object].data(), impl_->projection.data(),
               impl_->viewport.data(), &wx, &wy, &wz);
    // OpenGL measures y from the bottom edge. In a viewport 600 high, a window y of 450 becomes
    // 150 from the top.
    return {wx, impl_->viewport[3] - wy};
}

void OpenPreviewWindow(int width, int height) {
    int argc = 1;
    char name[] = "hand_preview";
    char* argv[] = {name, nullptr};
    // glutInit expects a program's arguments, so a one-entry list is made up here.
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    glutCreateWindow("Aperçu de la main");
    // GLUT wants a display callback on a window; it is empty because Render draws when called
    // directly.
    glutDisplayFunc([] {});
}

bool WritePpm(const std::string& path, const Picture& picture) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", picture.width, picture.height);
    // The result is kept so that fclose runs even after a short write. fclose counts too, since
    // buffered data may fail to reach the disk only then.
    const bool ok = std::fwrite(picture.rgb.data(), 1, picture.rgb.size(), f) == picture.rgb.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace preview
