#include "ui/HelpText.h"

#include <QString>
#include <QTextStream>

#include <algorithm>
#include <cstring>

namespace qel::app {

namespace {

constexpr int kColumnGap = 2;

} // namespace

void printHelpText(QTextStream& out)
{
    using namespace HelpText;
    out << kTitle << "\n\n";
    out << kActionsCaption << '\n' << kActions << "\n\n";
    out << kArgumentsCaption << '\n' << kArguments << "\n\n";

    int commandWidth = static_cast<int>(std::strlen(kExamplesHeading));
    for (const HelpExample& example : kExamples)
        commandWidth = std::max(commandWidth, static_cast<int>(std::strlen(example.command)));
    commandWidth += kColumnGap;

    out << QString::fromLatin1(kExamplesHeading).leftJustified(commandWidth) << kDescriptionHeading << '\n';
    for (const HelpExample& example : kExamples)
        out << QString::fromLatin1(example.command).leftJustified(commandWidth) << example.description
            << '\n';
    out.flush();
}

} // namespace qel::app
