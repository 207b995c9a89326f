#include "GlChildWindow.h"

#include <QExposeEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPlatformSurfaceEvent>
#include <QResizeEvent>
#include <QWindow>

#include "Dialog.h"
#include "GlxCopy.h"
#include "Internal.h"

namespace ui {

namespace {

// A native child surface with its own context, made once and kept until the window goes.
class GlSurface : public QWindow {
public:
    GlSurface(GlRenderer* renderer, int* paints) : renderer_(renderer), paints_(paints) {
        setSurfaceType(QSurface::OpenGLSurface);
        QSurfaceFormat format;
        format.setRenderableType(QSurfaceFormat::OpenGL);
        format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
        format.setRedBufferSize(8);
        format.setGreenBufferSize(8);
        format.setBlueBufferSize(8);
        format.setDepthBufferSize(24);
        format.setSwapInterval(0);  // never wait for a vertical blank inside a tick
        setFormat(format);
    }

    ~GlSurface() override {
        Release();
        delete context_;
    }

    // The renderer frees its objects while the surface can still be made current.
    void Release() {
        if (context_ && initialized_ && context_->makeCurrent(this)) {
            renderer_->ReleaseGl();
            context_->doneCurrent();
        }
        initialized_ = false;
    }

    bool EnsureContext() {
        if (context_) return context_->isValid();
        context_ = new QOpenGLContext();
        context_->setFormat(requestedFormat());
        if (!context_->create()) return false;
        return true;
    }

    bool MakeCurrent() {
        if (!handle()) create();
        if (!EnsureContext()) return false;
        if (!context_->makeCurrent(this)) return false;
        if (!initialized_) {
            initialized_ = true;
            copy_ = platform::glx_copy::AvailableForCurrent();
            renderer_->InitializeGl();
        }
        return true;
    }

    // Shows the pixels changed of the frame in the back buffer, context current. A copy
    // leaves the back buffer as it was; a swap leaves it undefined.
    void Show(const GlPixels& changed, int w, int h) {
        if (copy_) {
            if (!changed.empty()) {
                platform::glx_copy::CopyCurrent(changed.x, changed.y, changed.width,
                                                changed.height);
                if (changed.width < w || changed.height < h) ++partsShown_;
            }
            holds_ = true;
            heldWidth_ = w;
            heldHeight_ = h;
        } else {
            context_->swapBuffers(this);
            holds_ = false;
        }
        shown_ = true;
    }

    // Paints the frame, over the last one when the renderer can, and shows what changed;
    // the whole frame when whole is set or the screen lost it.
    void Render(bool whole) {
        if (!MakeCurrent()) return;
        const int w = width(), h = height();
        GlPixels changed;
        const bool over =
            holds_ && w == heldWidth_ && h == heldHeight_ && renderer_->PaintGlOver(w, h, changed);
        if (!over) renderer_->PaintGl(w, h);
        ++*paints_;
        if (!over || whole || !shown_) changed = {0, 0, w, h};
        Show(changed, w, h);
    }

    bool Grab(std::vector<uint8_t>& rgba, int& w, int& h) {
        if (!MakeCurrent()) return false;
        w = width();
        h = height();
        renderer_->PaintGl(w, h);
        ++*paints_;
        QOpenGLFunctions* gl = context_->functions();
        gl->glFinish();
        std::vector<uint8_t> raw(size_t(w) * size_t(h) * 4);
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl->glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        rgba.resize(raw.size());
        const size_t row = size_t(w) * 4;
        for (int y = 0; y < h; ++y)
            std::copy_n(raw.data() + size_t(h - 1 - y) * row, row, rgba.data() + size_t(y) * row);
        Show({0, 0, w, h}, w, h);
        return true;
    }

    // How many frames were shown by copying part of the back buffer, not the whole.
    int PartsShown() const { return partsShown_; }

    bool HasContext() { return EnsureContext(); }

protected:
    void exposeEvent(QExposeEvent*) override {
        shown_ = false;  // what the screen showed there may be gone
        if (isExposed()) Render(true);
    }
    void resizeEvent(QResizeEvent*) override { holds_ = false; }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(e)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
            Release();
        }
        if (e->type() == QEvent::UpdateRequest) {
            if (isExposed() && !(shown_ && renderer_->WouldRepaintTheSame(width(), height())))
                Render(false);
            return true;
        }
        return QWindow::event(e);
    }

private:
    GlRenderer* renderer_;
    int* paints_;
    QOpenGLContext* context_ = nullptr;
    bool initialized_ = false;
    bool shown_ = false;  // the screen shows the last frame painted
    bool copy_ = false;   // frames are shown by copies of the back buffer
    bool holds_ = false;  // the back buffer holds the last frame painted, of this size:
    int heldWidth_ = 0, heldHeight_ = 0;
    int partsShown_ = 0;
};

}  // namespace

struct GlChildWindow::Impl {
    QPointer<QWidget> container;
    QPointer<GlSurface> surface;
    int paints = 0;
};

GlChildWindow::GlChildWindow() : d_(std::make_shared<Impl>()) {}
GlChildWindow::~GlChildWindow() {
    Destroy();
}

bool GlChildWindow::Create(Dialog& parent, const Rect& pixels, GlRenderer* renderer, int id) {
    QWidget* client = DialogWindowAccess::Client(parent);
    if (!client || !renderer) return false;
    Destroy();
    auto* surface = new GlSurface(renderer, &d_->paints);
    QWidget* container = QWidget::createWindowContainer(surface, client);
    container->setObjectName(QStringLiteral("gl_%1").arg(id));
    container->setAccessibleName(QStringLiteral("Graphique"));
    container->setGeometry(pixels.left, pixels.top, pixels.Width(), pixels.Height());
    container->setFocusPolicy(Qt::NoFocus);
    container->show();
    d_->container = container;
    d_->surface = surface;
    return true;
}

bool GlChildWindow::IsCreated() const {
    return !d_->container.isNull() && d_->surface;
}

bool GlChildWindow::HasContext() const {
    return IsCreated() && d_->surface->HasContext();
}

void GlChildWindow::Invalidate() {
    if (IsCreated()) d_->surface->requestUpdate();
}

bool GlChildWindow::GrabFrame(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!IsCreated()) return false;
    return d_->surface->Grab(rgba, width, height);
}

Rect GlChildWindow::GetRectInParent() const {
    if (!IsCreated()) return {};
    const QRect g = d_->container->geometry();
    return Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

int GlChildWindow::PaintCount() const {
    return d_->paints;
}

int GlChildWindow::PartShowCount() const {
    return IsCreated() ? d_->surface->PartsShown() : 0;
}

void GlChildWindow::Destroy() {
    if (d_->container) delete d_->container;
    d_->container = nullptr;
    d_->surface = nullptr;
}

}  // namespace ui
