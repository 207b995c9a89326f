// "&Main 3D" and the joint-angle step of the acquisition tick. The viewer runs its own
// event loop on a thread of its own, so that the main window, its dialogs and the 10 ms
// tick go on meanwhile; the tick hands it the angles through SetAxe.
#include <atomic>
#include <string>
#include <system_error>
#include <thread>

#include "ChirolabDlg.h"
#include "JointAngles.h"
#include "LiveTrace.h"
#include "Manovis.h"
#include "Message.h"
#include "QuickExit.h"
#include "Tactilink.h"
#include "ThreadPriority.h"

namespace {

std::atomic<bool> g_viewerStarted{false};

}  // namespace

bool ViewerStarted() {
    return g_viewerStarted.load();
}

void EndProcessWithViewer() {
    // The viewer's thread draws from objects that static destructors would tear down:
    // the process leaves without them, its output written out first.
    platform::QuickExit(0);
}

void CChirolabDlg::OnMain3D() {
    m_hand3D = 1;
    // Every call goes through a thread of its own: the first Hand runs the viewer there
    // and never returns; a later one only brings the viewer forward and returns at once.
    // Whichever call reaches Hand first becomes the viewer, so no call can ever take
    // the GUI thread into the viewer's loop.
    try {
        std::thread([] {
            // The viewer's thread, and the renderer's threads that it starts, yield the cores
            // to the window's thread: the 10 ms acquisition tick must never wait behind a
            // frame of the 3D view, which may come a millisecond later without anyone seeing.
            platform::YieldCoresToOtherThreads();
            Hand();
        }).detach();
        g_viewerStarted.store(true);
    } catch (const std::system_error& error) {
        // No thread to be had (resources exhausted): the window goes on without the view.
        platform::ShowMessage(std::string("Impossible d'ouvrir la vue 3D : ") + error.what());
    }
}

void CChirolabDlg::ComputeAngles() {
    ::ComputeAngles(m_calibration, AN_ext, m_pivotEnabled, m_angles);
    // On every tick, changed or not; the viewer copies the angles during the call.
    const long long callStart = live_trace::CallStart();
    SetAxe(m_angles);
    live_trace::AnglesHandedOver(callStart, m_calibration, AN_ext);
}
