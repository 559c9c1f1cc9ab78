/*
 * Gives Qt's accessibility layer its own descriptions of push buttons, check boxes, radio buttons,
 * plain top-level windows and the application object, and fills in missing tooltips on controls Qt
 * builds. installAccessibility() stores the name and registers two hooks: factory(), which Qt asks
 * for an object's interface, and a QtPartsTips filter on the application, which acts as widgets
 * are shown. Two pieces of state join the parts: productName() carries the name to
 * NamedApplication, and the property kShownOn carries setShownOn()'s value to
 * ClickedButton::state(). Where factory() returns null, Qt's own description stands.
 */
#include "platform/Accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QButtonGroup>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>

#include <utility>

namespace gw {
namespace {

// Dynamic property with three meanings: unset (an ordinary button), false (looks off) and true
// (looks on).
constexpr char kShownOn[] = "gwShownOn";

QString& productName() {
  static QString name;
  return name;
}

class NamedApplication final : public QAccessibleApplication {
 public:
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && !productName().isEmpty()) return productName();
    return QAccessibleApplication::text(t);
  }
};

// A button whose every accessibility action is a click.
class ClickedButton final : public QAccessibleWidget {
 public:
  explicit ClickedButton(QAbstractButton* b) : QAccessibleWidget(b, QAccessible::Button) {}

  QAccessible::Role role() const override {
    // Radio buttons and check boxes are tested first because they are checkable too and would
    // otherwise be judged by their group.
    const QAbstractButton* b = button();
    if (qobject_cast<const QRadioButton*>(b)) return QAccessible::RadioButton;
    if (qobject_cast<const QCheckBox*>(b)) return QAccessible::CheckBox;
    if (!b->isCheckable()) return QAccessible::Button;
    // Segments of one bar: exactly one is on, as with radio buttons.
    return b->group() && b->group()->exclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
  }

  QAccessible::State state() const override {
    QAccessible::State st = QAccessibleWidget::state();
    const QAbstractButton* b = button();
    st.pressed = b->isDown();
    if (const auto* push = qobject_cast<const QPushButton*>(b)) st.defaultButton = push->isDefault();
    // The property wins over isChecked(), so a button that is not checkable is still reported as
    // checkable once setShownOn() has been called, even with false. Its action stays "press",
    // since actionNames() asks isCheckable().
    if (const QVariant on = b->property(kShownOn); on.isValid()) {
      st.checkable = true;
      st.checked = on.toBool();
    } else if (b->isCheckable()) {
      st.checkable = true;
      st.checked = b->isChecked();
      if (const auto* box = qobject_cast<const QCheckBox*>(b))
        st.checkStateMixed = box->checkState() == Qt::PartiallyChecked;
    }
    return st;
  }

  QString text(QAccessible::Text t) const override {
    QString s = QAccessibleWidget::text(t);
    if (t != QAccessible::Name) return s;
    // Without a name from the base class the button's label serves; either way the mnemonic mark
    // is removed.
    return withoutMnemonic(s.isEmpty() ? button()->text() : s);
  }

  QStringList actionNames() const override {
    QStringList names;
    if (widget()->isEnabled()) names << (button()->isCheckable() ? toggleAction() : pressAction());
    return names + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& name) override {
    // Both names are accepted whichever one actionNames() offered, and both end in click(), so the
    // clicked signal is sent. On a disabled button the request is dropped here and not passed to
    // the base class.
    if (name == toggleAction() || name == pressAction()) {
      if (widget()->isEnabled()) button()->click();
      return;
    }
    QAccessibleWidget::doAction(name);
  }

 private:
  QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// The context must equal the one in the QT_TRANSLATE_NOOP marks; otherwise the lookup misses and
// the English text is shown.
QString uiText(const char* text) { return QApplication::translate("gw::Accessibility", text); }

QString standardButtonTip(QMessageBox::StandardButton which) {
  switch (which) {
    case QMessageBox::Ok:
    case QMessageBox::Close:
      return uiText(QT_TRANSLATE_NOOP("gw::Accessibility", "Close this message"));
    case QMessageBox::Cancel:
    case QMessageBox::No:
    case QMessageBox::Abort:
      return uiText(QT_TRANSLATE_NOOP("gw::Accessibility", "Close this message and do nothing"));
    case QMessageBox::Yes:
      return uiText(QT_TRANSLATE_NOOP("gw::Accessibility", "Answer yes and close this message"));
    case QMessageBox::Retry:
      return uiText(QT_TRANSLATE_NOOP("gw::Accessibility", "Try again"));
    // A button that is not a standard one comes here as NoButton and gets an empty tip, which
    // leaves it as it was.
    default:
      return {};
  }
}

void setTipIfNone(QWidget* w, const QString& tip) {
  // Null is accepted so that findChild() results can be passed straight in: a part not found under
  // its name is skipped.
  if (!w || !w->toolTip().isEmpty()) return;
  w->setToolTip(tip);
  // An item view does not read its tooltip as its description.
  if (qobject_cast<QAbstractItemView*>(w) && w->accessibleDescription().isEmpty()) w->setAccessibleDescription(tip);
}

// Qt's file chooser, as it is built when the desktop offers none of its own: its parts by the
// names Qt gives them.
void describeFileChooser(QFileDialog* chooser) {
  const bool folders = chooser->fileMode() == QFileDialog::Directory;
  // Its choosers have labels beside them that do not stand for them; a screen reader would read
  // only the current folder or file type.
  for (const auto& [label, box] : {std::pair{"lookInLabel", "lookInCombo"}, std::pair{"fileTypeLabel", "fileTypeCombo"}}) {
    auto* l = chooser->findChild<QLabel*>(QLatin1String(label));
    auto* b = chooser->findChild<QComboBox*>(QLatin1String(box));
    if (l && b && !l->buddy()) l->setBuddy(b);
  }
  setTipIfNone(chooser->findChild<QComboBox*>(QStringLiteral("lookInCombo")), uiText(QT_TRANSLATE_NOOP("gw::Accessibility", "The folder shown below")));
  setTipIfNone(chooser->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")), uiText(QT_TRANSLATE_NOOP("gw::Accessibility", "Which files are shown")));
  setTipIfNone(chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")),
               folders ? uiText(QT_TRANSLATE_NOOP("gw::Accessibility", "The folder to choose")) : uiText(QT_TRANSLATE_NOOP("gw::Accessibility", "The file name to use")));
  setTipIfNone(chooser->findChild<QAbstractItemView*>(QStringLiteral("treeView")),
               uiText(QT_TRANSLATE_NOOP("gw::Accessibility", "The folders and files in the folder shown")));
  setTipIfNone(chooser->findChild<QAbstractItemView*>(QStringLiteral("listView")),
               uiText(QT_TRANSLATE_NOOP("gw::Accessibility", "The folders and files in the folder shown")));
  setTipIfNone(chooser->findChild<QAbstractItemView*>(QStringLiteral("sidebar")), uiText(QT_TRANSLATE_NOOP("gw::Accessibility", "Places to go to")));
  if (auto* buttons = chooser->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
    for (QAbstractButton* b : buttons->buttons()) {
      // Buttons with other roles than accept and reject get no tip.
      const auto role = buttons->buttonRole(b);
      if (role == QDialogButtonBox::AcceptRole)
        setTipIfNone(b, folders ? uiText(QT_TRANSLATE_NOOP("gw::Accessibility", "Take the chosen folder")) : uiText(QT_TRANSLATE_NOOP("gw::Accessibility", "Take the chosen file name")));
      else if (role == QDialogButtonBox::RejectRole)
        setTipIfNone(b, uiText(QT_TRANSLATE_NOOP("gw::Accessibility", "Close without choosing")));
    }
  }
}

// Fills in the tooltips of the controls Qt makes on its own, never replacing one of ours. A
// message box adds its OK button as it shows, so it is looked at once it is shown.
class QtPartsTips final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // An application-wide filter sees an event before the widget handles it, so at Show a message
    // box may still lack its automatic OK button. ShowToParent comes after that and gives a second
    // look; tips already set are kept.
    if (event->type() != QEvent::Show && event->type() != QEvent::ShowToParent) return false;
    if (auto* box = qobject_cast<QMessageBox*>(watched)) {
      for (QAbstractButton* b : box->buttons())
        if (b->toolTip().isEmpty()) b->setToolTip(standardButtonTip(box->standardButton(b)));
    } else if (auto* chooser = qobject_cast<QFileDialog*>(watched)) {
      describeFileChooser(chooser);
    } else if (auto* bar = qobject_cast<QTabBar*>(watched)) {
      // Direct children only, so tool buttons nested inside a tab's own widget are left alone; the
      // object name then tells the two arrows apart.
      for (auto* arrow : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        if (!arrow->toolTip().isEmpty()) continue;
        if (arrow->objectName() == QLatin1String("ScrollLeftButton"))
          arrow->setToolTip(uiText(QT_TRANSLATE_NOOP("gw::Accessibility", "Show the tabs further left")));
        else if (arrow->objectName() == QLatin1String("ScrollRightButton"))
          arrow->setToolTip(uiText(QT_TRANSLATE_NOOP("gw::Accessibility", "Show the tabs further right")));
      }
    }
    // False lets the event go on to the widget; true would swallow its show event.
    return false;
  }
};

// Qt calls this with the object's class name and then with those of its base classes until an
// interface comes back. For a QPushButton the call with "QPushButton" is answered and one with
// "QWidget" would be refused.
QAccessibleInterface* factory(const QString& className, QObject* object) {
  // Only for the object's own class, so that each object is looked at once.
  if (!object || className != QLatin1String(object->metaObject()->className())) return nullptr;
  if (object == qApp) return new NamedApplication;
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  if (auto* b = qobject_cast<QAbstractButton*>(widget)) {
    const auto* push = qobject_cast<QPushButton*>(b);
    // A push button with a menu, a tool button or another kind of button stays with Qt's own
    // description.
    const bool ours = qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b) || (push && !push->menu());
    return ours ? new ClickedButton(b) : nullptr;
  }
  // The meta-object is compared exactly, so a subclass with its own Q_OBJECT is not taken for a
  // plain widget.
  if (widget->isWindow() && widget->metaObject() == &QWidget::staticMetaObject)
    return new QAccessibleWidget(widget, widget->windowType() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window);
  return nullptr;
}

}  // namespace

void installAccessibility(const QString& applicationName) {
  // Set before the guard, so a later call still changes the name, while the factory and the filter
  // are installed once.
  productName() = applicationName;
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(factory);
  qApp->installEventFilter(new QtPartsTips(qApp));
}

void exposeStatusText(QLabel* label, const QString& about) {
  // An empty name makes the reader fall back on the label's text, which follows each change of
  // state.
  label->setAccessibleName(QString());
  label->setAccessibleDescription(about);
}

void setShownOn(QAbstractButton* button, bool on) {
  const QVariant before = button->property(kShownOn);
  // An unset property is not the same as false: the first call goes through even for off, and
  // repeats of the same value announce nothing.
  if (before.isValid() && before.toBool() == on) return;
  button->setProperty(kShownOn, on);
  QAccessible::State changed;
  // This marks which state bit changed, not its new value, so it is true for switching off as
  // well. The property is set first because a listener may read state() during the event.
  changed.checked = true;
  QAccessibleStateChangeEvent event(button, changed);
  QAccessible::updateAccessibility(&event);
}

QString withoutMnemonic(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A single mark is dropped, also at the end of the text; of a pair the second is kept and
    // stepped over. "R&&D" adds R, then at index 1 adds the mark from index 2, then D: "R&D".
    if (text[i] == QLatin1Char('&')) {
      if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) out += text[++i];
      continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace gw
