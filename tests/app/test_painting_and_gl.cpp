// Painting and the OpenGL child window on a real X display (xvfb): text drawn in the axis
// font, repaints of invalidated parts, and GL frames read back from the child window.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdlib>

#include "UiTestSupport.h"

using uitest::RunModal;

namespace {

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
    }
};

// Paints one text in the axis font and counts its paints.
class PaintDlg : public ui::Dialog {
public:
    PaintDlg() : Dialog(Tpl()) { font.CreateFont(12, 400, false, "Times New Roman"); }
    static ui::DialogTemplate Tpl() {
        ui::DialogTemplate t;
        t.caption = "Peinture";
        t.cx = 100;
        t.cy = 60;
        return t;
    }
    ui::Font font;
    int paints = 0;
    ui::Rect lastUpdate;

protected:
    void OnPaint(ui::Painter& painter) override {
        ++paints;
        lastUpdate = painter.UpdateRect();
        painter.SelectFont(font);
        painter.TextOut(20, 20, "1116");
    }
};

TEST_F(DisplayTest, PaintTextOutDrawsInTheChosenFontOnAnOpaqueCell) {
    PaintDlg dlg;
    EXPECT_EQ(QFontInfo(*dlg.font.qfont()).family(), "Liberation Serif");
    EXPECT_LE(dlg.font.CellHeight(), 12);
    EXPECT_GE(dlg.font.CellHeight(), 11);
    RunModal(dlg, [&] {
        ASSERT_TRUE(uitest::WaitFor([&] { return dlg.paints > 0; }));
        uitest::Pump(20);
        const QImage image = dlg.clientWidget()->grab().toImage();
        const QColor background = dlg.clientWidget()->palette().color(QPalette::Window);
        const int cellWidth = QFontMetrics(*dlg.font.qfont()).horizontalAdvance("1116");
        int dark = 0, white = 0;
        for (int y = 20; y < 20 + dlg.font.CellHeight(); ++y) {
            for (int x = 20; x < 20 + cellWidth; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.lightness() < 100) ++dark;
                if (c == Qt::white) ++white;
            }
        }
        EXPECT_GT(dark, 8);    // the glyphs
        EXPECT_GT(white, 20);  // the cell behind them
        EXPECT_EQ(image.pixelColor(19, 25), background);
        EXPECT_EQ(image.pixelColor(22 + cellWidth, 25), background);
        EXPECT_EQ(image.pixelColor(25, 19), background);

        // InvalidateRect repaints only its strip.
        uitest::Pump(20);
        const int before = dlg.paints;
        dlg.InvalidateRect({10, 30, 60, 40});
        ASSERT_TRUE(uitest::WaitFor([&] { return dlg.paints > before; }));
        EXPECT_GE(dlg.lastUpdate.left, 10);
        EXPECT_GE(dlg.lastUpdate.top, 30);
        EXPECT_LE(dlg.lastUpdate.right, 60);
        EXPECT_LE(dlg.lastUpdate.bottom, 40);
        const int again = dlg.paints;
        dlg.Invalidate();
        ASSERT_TRUE(uitest::WaitFor([&] { return dlg.paints > again; }));
        EXPECT_EQ(dlg.lastUpdate, dlg.GetClientRect());
    });
}

// Clears to a colour; counts the calls and checks that its context is current in each.
class ClearRenderer : public ui::GlRenderer {
public:
    float r = 0.2f, g = 0.4f, b = 0.8f;
    int inits = 0, paints = 0, releases = 0;
    bool contextEveryTime = true;
    void InitializeGl() override {
        ++inits;
        Check();
    }
    void PaintGl(int width, int height) override {
        ++paints;
        Check();
        lastWidth = width;
        lastHeight = height;
        glViewport(0, 0, width, height);
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // A white square in the lower left quarter shows which way up the frame comes back.
        glColor3f(1, 1, 1);
        glBegin(GL_QUADS);
        glVertex2f(-1, -1);
        glVertex2f(0, -1);
        glVertex2f(0, 0);
        glVertex2f(-1, 0);
        glEnd();
    }
    void ReleaseGl() override {
        ++releases;
        Check();
    }
    bool WouldRepaintTheSame(int, int) override {
        ++asked;
        return same;
    }
    int lastWidth = 0, lastHeight = 0;
    bool same = false;  // what WouldRepaintTheSame answers
    int asked = 0;

private:
    void Check() {
        if (glGetString(GL_VERSION) == nullptr) contextEveryTime = false;
    }
};

class GlDlg : public ui::Dialog {
public:
    explicit GlDlg(ClearRenderer* renderer) : Dialog(Tpl()), renderer_(renderer) {}
    static ui::DialogTemplate Tpl() {
        ui::DialogTemplate t;
        t.caption = "Graphique";
        t.cx = 320;
        t.cy = 260;
        return t;
    }
    ui::GlChildWindow chart;

protected:
    bool OnInitDialog() override {
        Dialog::OnInitDialog();
        chart.Create(*this, {170, 75, 450, 375}, renderer_);
        return true;
    }

private:
    ClearRenderer* renderer_;
};

TEST_F(DisplayTest, GlChildWindowDrawsAtItsRectangleAndKeepsItsContext) {
    ClearRenderer renderer;
    GlDlg dlg(&renderer);
    RunModal(dlg, [&] {
        ASSERT_TRUE(dlg.chart.IsCreated());
        ASSERT_TRUE(dlg.chart.HasContext());
        EXPECT_EQ(dlg.chart.GetRectInParent(), (ui::Rect{170, 75, 450, 375}));
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        ASSERT_TRUE(dlg.chart.GrabFrame(rgba, w, h));
        ASSERT_EQ(w, 280);
        ASSERT_EQ(h, 300);
        auto pixel = [&](int x, int y) { return &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4]; };
        const uint8_t* top = pixel(10, 10);
        EXPECT_NEAR(top[0], 51, 1);
        EXPECT_NEAR(top[1], 102, 1);
        EXPECT_NEAR(top[2], 204, 1);
        const uint8_t* lowerLeft = pixel(10, h - 10);
        EXPECT_EQ(lowerLeft[0], 255);
        EXPECT_EQ(lowerLeft[2], 255);

        renderer.r = 1.0f;
        renderer.g = renderer.b = 0.0f;
        const int before = dlg.chart.PaintCount();
        for (int i = 0; i < 5; ++i) dlg.chart.Invalidate();  // merged into few repaints
        ASSERT_TRUE(uitest::WaitFor([&] { return dlg.chart.PaintCount() > before; }));
        ASSERT_TRUE(dlg.chart.GrabFrame(rgba, w, h));
        EXPECT_EQ(pixel(200, 10)[0], 255);
        EXPECT_EQ(pixel(200, 10)[2], 0);
        EXPECT_EQ(renderer.inits, 1);  // one context for the window's life
        EXPECT_EQ(renderer.lastWidth, 280);
    });
    EXPECT_FALSE(dlg.chart.IsCreated());
    EXPECT_EQ(renderer.releases, 1);
    EXPECT_TRUE(renderer.contextEveryTime);
}

// Processes events until the window has painted nothing for 200 ms: the exposures of its
// mapping are over, each of which paints and shows the whole frame.
void SettlePaints(const ui::GlChildWindow& window) {
    for (int paints = -1; paints != window.PaintCount();) {
        paints = window.PaintCount();
        uitest::Pump(200);
    }
}

// A repaint asked for while the renderer would draw the frame the window shows again is
// left out; one the renderer needs is not, nor one of a window exposed again.
TEST_F(DisplayTest, GlChildWindowLeavesOutRepaintsOfTheFrameItShows) {
    ClearRenderer renderer;
    GlDlg dlg(&renderer);
    RunModal(dlg, [&] {
        ASSERT_TRUE(uitest::WaitFor([&] { return dlg.chart.PaintCount() > 0; }));
        SettlePaints(dlg.chart);
        renderer.same = true;
        const int painted = dlg.chart.PaintCount();
        for (int i = 0; i < 5; ++i) {
            const int asked = renderer.asked;
            dlg.chart.Invalidate();
            ASSERT_TRUE(uitest::WaitFor([&] { return renderer.asked > asked; }));
        }
        EXPECT_EQ(dlg.chart.PaintCount(), painted);

        // Covered by another window, then uncovered: what the screen showed there is
        // gone, and the frame is painted again.
        QWidget* shown = uitest::FindModal(QStringLiteral("Graphique"));
        ASSERT_NE(shown, nullptr);
        {
            QWidget cover;
            cover.setWindowFlags(Qt::FramelessWindowHint);
            cover.setGeometry(shown->geometry());
            cover.show();
            uitest::Pump(100);
        }
        ASSERT_TRUE(uitest::WaitFor([&] { return dlg.chart.PaintCount() > painted; }));

        renderer.same = false;
        const int again = dlg.chart.PaintCount();
        dlg.chart.Invalidate();
        ASSERT_TRUE(uitest::WaitFor([&] { return dlg.chart.PaintCount() > again; }));
    });
    EXPECT_FALSE(dlg.chart.IsCreated());
    EXPECT_EQ(renderer.releases, 1);
    EXPECT_TRUE(renderer.contextEveryTime);
}

// Paints the frame blue; over it, a red square that moves right at each paint.
class OverRenderer : public ui::GlRenderer {
public:
    int wholePaints = 0, overPaints = 0, squareX = 20;
    std::vector<int> squares;  // the x of each square drawn
    void PaintGl(int width, int height) override {
        ++wholePaints;
        glViewport(0, 0, width, height);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    bool PaintGlOver(int, int, ui::GlPixels& changed) override {
        ++overPaints;
        squareX += 30;
        squares.push_back(squareX);
        changed = {squareX, 40, 10, 10};
        glEnable(GL_SCISSOR_TEST);
        glScissor(changed.x, changed.y, changed.width, changed.height);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        return true;
    }
};

class OverDlg : public ui::Dialog {
public:
    explicit OverDlg(OverRenderer* renderer) : Dialog(GlDlg::Tpl()), renderer_(renderer) {}
    ui::GlChildWindow chart;

protected:
    bool OnInitDialog() override {
        Dialog::OnInitDialog();
        chart.Create(*this, {170, 75, 450, 375}, renderer_, 7);
        return true;
    }

private:
    OverRenderer* renderer_;
};

// With frames shown by copies of the back buffer, a repaint draws over the last frame and
// shows only what it changed: the screen keeps the squares of the earlier paints, which
// the back buffer still holds. Where the display cannot copy, every paint is whole.
TEST_F(DisplayTest, GlChildWindowShowsOnlyWhatAPaintOverTheLastFrameChanged) {
    OverRenderer renderer;
    OverDlg dlg(&renderer);
    RunModal(dlg, [&] {
        ASSERT_TRUE(uitest::WaitFor([&] { return dlg.chart.PaintCount() > 0; }));
        SettlePaints(dlg.chart);
        const int parts = dlg.chart.PartShowCount(), overs = renderer.overPaints;
        for (int i = 0; i < 3; ++i) {
            const int before = dlg.chart.PaintCount();
            dlg.chart.Invalidate();
            ASSERT_TRUE(uitest::WaitFor([&] { return dlg.chart.PaintCount() > before; }));
        }
        if (renderer.overPaints == 0) GTEST_SKIP() << "no GLX_MESA_copy_sub_buffer here";
        EXPECT_EQ(renderer.wholePaints, 1);
        EXPECT_EQ(renderer.overPaints - overs, 3);
        EXPECT_EQ(dlg.chart.PartShowCount() - parts, 3);
        // What the screen shows, read from the X server.
        QWidget* window = uitest::FindModal(QStringLiteral("Graphique"));
        ASSERT_NE(window, nullptr);
        QWidget* gl = window->findChild<QWidget*>(QStringLiteral("gl_7"));
        ASSERT_NE(gl, nullptr);
        uitest::Pump(50);
        const QPoint at = gl->mapToGlobal(QPoint(0, 0));
        const QImage shown =
            QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 280, 300).toImage();
        ASSERT_EQ(shown.width(), 280);
        // Each square 30 pixels right of the last, rows 40 to 49 from the bottom: 250 to 259
        // from the top; blue between them and above.
        for (int x : renderer.squares) {
            EXPECT_EQ(shown.pixelColor(x + 5, 255), QColor(Qt::red)) << x;
            EXPECT_EQ(shown.pixelColor(x + 20, 255), QColor(Qt::blue)) << x;
            EXPECT_EQ(shown.pixelColor(x + 5, 100), QColor(Qt::blue)) << x;
        }
        EXPECT_EQ(shown.pixelColor(25, 255), QColor(Qt::blue));
    });
}

}  // namespace
