#include "shared/ui/InactiveWindowKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QWidget>
#include <functional>

namespace zorvik {

namespace {

// Whether a shortcut owned by owner would take the key with the window's
// focus at focus, by the rules Qt applies in an active window.
bool ownerTakes(Qt::ShortcutContext context, const QWidget* owner, const QWidget* focus, const QWidget* window)
{
    if (!owner->isVisible() || !owner->isEnabled())
        return false;
    switch (context) {
    case Qt::WidgetShortcut:
        return owner == focus;
    case Qt::WidgetWithChildrenShortcut:
        return owner == focus || owner->isAncestorOf(focus);
    case Qt::WindowShortcut:
        return owner->window() == window;
    case Qt::ApplicationShortcut:
        return true;
    }
    return false;
}

// An action takes the key through any widget it is on; one in a menu through
// the widget that opens the menu (the menu bar, a parent menu).
bool actionReaches(const QAction* action, Qt::ShortcutContext context, const QWidget* focus, const QWidget* window,
                   int depth = 0)
{
    if (context == Qt::ApplicationShortcut)
        return true;
    for (QObject* o : action->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(o)) {
            if (depth < 8 && actionReaches(menu->menuAction(), context, focus, window, depth + 1))
                return true;
        } else if (auto* w = qobject_cast<QWidget*>(o); w && ownerTakes(context, w, focus, window)) {
            return true;
        }
    }
    return false;
}

} // namespace

InactiveWindowKeys::InactiveWindowKeys(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

InactiveWindowKeys::~InactiveWindowKeys() { qApp->removeEventFilter(this); }

bool InactiveWindowKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* window = qobject_cast<QWidget*>(watched);
    // Only a key no control took comes up to the window itself.
    if (!window || !window->isWindow() || window->isActiveWindow() || QApplication::activePopupWidget())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    const QWidget* focus = window->focusWidget() ? window->focusWidget() : window;

    std::vector<std::function<void()>> takers;
    for (QShortcut* s : window->findChildren<QShortcut*>()) {
        auto* owner = qobject_cast<QWidget*>(s->parent());
        if (s->isEnabled() && owner && s->keys().contains(pressed) && ownerTakes(s->context(), owner, focus, window))
            // What Qt's shortcut map would have emitted.
            takers.push_back([s] { emit s->activated(); });
    }
    for (QAction* a : window->findChildren<QAction*>()) {
        if (a->isEnabled() && a->isVisible() && a->shortcuts().contains(pressed)
            && actionReaches(a, a->shortcutContext(), focus, window))
            takers.push_back([a] { a->trigger(); });
    }
    if ((key->modifiers() & Qt::AltModifier) != 0) {
        for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
            if (!bar->isVisible() || bar->window() != window)
                continue;
            // Menus sharing a mnemonic: the first opens, as in an active window.
            for (QAction* a : bar->actions())
                if (a->isEnabled() && a->isVisible() && a->menu() && QKeySequence::mnemonic(a->text()) == pressed) {
                    takers.push_back([bar, a] { bar->setActiveAction(a); });
                    break;
                }
        }
    }
    // Two takers are ambiguous, and Qt runs neither.
    if (takers.size() != 1)
        return false;
    key->accept();
    takers.front()();
    return true;
}

} // namespace zorvik
