// ZerivozaRedaded: the desktop dialog. The three process-wide objects are
// made in this order before main runs and go in reverse order at exit: the
// settings object, the application object, the diagnostic log (which stays
// closed until a job asks for it).
#include "app/CHalynApp.h"
#include "environment/WendrakeApp.h"
#include "foundation/DDebugLog.h"

WendrakeApp theSettings(u"ZerivozaRedaded");
CHalynApp theApp;
DDebugLog theLog;

int main(int argc, char** argv) {
    return theApp.InitInstance(argc, argv, theSettings, theLog);
}
