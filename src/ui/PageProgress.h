#pragma once

#include "platform/ProgressSink.h"
#include "ui/CProgressDlg.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace qel::app {

// The progress of a page's action: a progress dialog over the page from open() until the sink
// goes, stepped by the action, so that the window stays painted while the action runs.
class PageProgress final : public platform::ProgressSink
{
public:
    explicit PageProgress(QWidget* page) : m_page(page) {}

    void open(const QString& title) override
    {
        m_dialog = std::make_unique<CProgressDlg>(title, m_page);
        m_dialog->Open();
    }
    void step() override
    {
        if (m_dialog)
            m_dialog->Step();
    }

private:
    QPointer<QWidget> m_page;
    std::unique_ptr<CProgressDlg> m_dialog;
};

} // namespace qel::app
