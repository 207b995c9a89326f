#include "GlChildWindow.h"

#include <QExposeEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPlatformSurfaceEvent>
#include <QWindow>

#include "Dialog.h"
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
            renderer_->InitializeGl();
        }
        return true;
    }

    void Render(bool swap) {
        if (!MakeCurrent()) return;
        renderer_->PaintGl(width(), height());
        ++*paints_;
        if (swap) context_->swapBuffers(this);
        shown_ = swap;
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
        context_->swapBuffers(this);
        shown_ = true;
        return true;
    }

    bool HasContext() { return EnsureContext(); }

protected:
    void exposeEvent(QExposeEvent*) override {
        shown_ = false;  // what the screen showed there may be gone
        if (isExposed()) Render(true);
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(e)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
            Release();
        }
        if (e->type() == QEvent::UpdateRequest) {
            if (isExposed() && !(shown_ && renderer_->WouldRepaintTheSame(width(), height())))
                Render(true);
            return true;
        }
        return QWindow::event(e);
    }

private:
    GlRenderer* renderer_;
    int* paints_;
    QOpenGLContext* context_ = nullptr;
    bool initialized_ = false;
    bool shown_ = false;  // the screen shows the last frame painted, swapped whole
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

void GlChildWindow::Destroy() {
    if (d_->container) delete d_->container;
    d_->container = nullptr;
    d_->surface = nullptr;
}

}  // namespace ui
