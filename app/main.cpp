#include "ChirolabApp.h"

CChirolabApp theApp;

int main(int argc, char** argv) {
    return ui::RunApplication(argc, argv);
}
