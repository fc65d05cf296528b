#pragma once

namespace qel::platform {

// Qt's own debug output and warnings ("QFSFileEngine::open: No file name specified", say) are not
// for the user, whose terminal shows the system's messages: from this call on they go to the
// diagnostics category qel.qt, off unless QT_LOGGING_RULES="qel.*=true". The qel.* categories, and
// critical and fatal messages of any category, pass as before. Call it first thing in main().
void routeQtMessagesToDiagnostics();

} // namespace qel::platform
