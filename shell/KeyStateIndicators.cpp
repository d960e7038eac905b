/*
 * Polls the X server four times a second for the lock keys and shows each lit one as text in a
 * framed label. Without XKB support, or on a platform other than xcb, no connection is opened, so
 * the state stays 0 and the labels stay blank.
 */
#include "KeyStateIndicators.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#ifdef ZORVANE_HAVE_XKB
#include <X11/XKBlib.h>
#endif

namespace {

constexpr const char* kTexts[3] = {"CAP", "NUM", "SCRL"};
constexpr int kPollMs = 250;

}  // namespace

// A connection of our own, since Qt does not tell the lock states.
struct CKeyStateIndicators::Display {
#ifdef ZORVANE_HAVE_XKB
    ::Display* x = nullptr;
#endif
};

CKeyStateIndicators::CKeyStateIndicators(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int k = 0; k < 3; ++k) {
        m_labels[k] = new QLabel(this);
        m_labels[k]->setFrameShape(QFrame::Panel);
        m_labels[k]->setFrameShadow(QFrame::Sunken);
        m_labels[k]->setAlignment(Qt::AlignCenter);
        // Room for the longest text in each label keeps the row from changing width as texts come
        // and go.
        m_labels[k]->setMinimumWidth(m_labels[k]->fontMetrics().horizontalAdvance("SCRL") + 12);
        layout->addWidget(m_labels[k]);
    }
    m_pDisplay = std::make_unique<Display>();
#ifdef ZORVANE_HAVE_XKB
    // XOpenDisplay returns null when it cannot connect, which Refresh and the destructor test for.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        m_pDisplay->x = XOpenDisplay(nullptr);
#endif
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &CKeyStateIndicators::Refresh);
    timer->start(kPollMs);
    Refresh();
}

CKeyStateIndicators::~CKeyStateIndicators() {
#ifdef ZORVANE_HAVE_XKB
    if (m_pDisplay->x) XCloseDisplay(m_pDisplay->x);
#endif
}

void CKeyStateIndicators::Refresh() {
    unsigned state = 0;
#ifdef ZORVANE_HAVE_XKB
    // Indicator bits 0, 1 and 2 are Caps Lock, Num Lock and Scroll Lock on X servers.
    if (m_pDisplay->x) XkbGetIndicatorState(m_pDisplay->x, XkbUseCoreKbd, &state);
#endif
    // Bit k belongs to label k, so a state of binary 101 shows CAP and SCRL and blanks NUM.
    for (int k = 0; k < 3; ++k)
        m_labels[k]->setText((state >> k) & 1u ? QString::fromLatin1(kTexts[k]) : QString());
}
