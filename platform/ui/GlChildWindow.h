// An OpenGL child window at a pixel rectangle of a dialog. The drawing is done by a
// GlRenderer, which never knows Qt: it is called with the window's context current. The
// context is created once and kept for the window's life.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Geometry.h"

namespace ui {

class Dialog;

// Pixels of a GL frame, counted from its bottom left as OpenGL counts them.
struct GlPixels {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

class GlRenderer {
public:
    virtual ~GlRenderer() = default;
    virtual void InitializeGl() {}                    // once, context current
    virtual void PaintGl(int width, int height) = 0;  // each paint, context current
    virtual void ReleaseGl() {}                       // before the context goes, context current
    // Asked before a requested repaint, context not current: true when PaintGl would draw
    // again the very frame the window shows, which the repaint then leaves out. A window
    // exposed again is always painted.
    virtual bool WouldRepaintTheSame(int /*width*/, int /*height*/) { return false; }
    // Asked instead of PaintGl, context current, when the back buffer holds the frame
    // painted last at this size (the window shows frames by copying the back buffer, which
    // leaves it as it was): draws over it only what changed and sets changed to the pixels
    // it touched (empty when none), which alone are then shown. False when it cannot:
    // PaintGl then paints the whole frame.
    virtual bool PaintGlOver(int /*width*/, int /*height*/, GlPixels& /*changed*/) { return false; }
};

class GlChildWindow {
public:
    GlChildWindow();
    ~GlChildWindow();
    GlChildWindow(const GlChildWindow&) = delete;
    GlChildWindow& operator=(const GlChildWindow&) = delete;

    // pixels: client coordinates of parent; renderer must outlive the window.
    bool Create(Dialog& parent, const Rect& pixels, GlRenderer* renderer, int id = 0);
    bool IsCreated() const;
    bool HasContext() const;  // a context could be made for it
    void Invalidate();        // schedules one repaint; requests in between are merged
    // Paints now and reads the frame back as rows of RGBA bytes, top row first.
    bool GrabFrame(std::vector<uint8_t>& rgba, int& width, int& height);
    Rect GetRectInParent() const;
    int PaintCount() const;
    // Frames shown by copying only the part of them that changed.
    int PartShowCount() const;
    void Destroy();

    struct Impl;

private:
    std::shared_ptr<Impl> d_;
};

}  // namespace ui
