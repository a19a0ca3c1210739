/*
 * Builds the widgets that the radio's windows share, and the two modal message boxes. Each maker
 * creates its widget on parent, places and sizes it, and loads its decoration; labels and buttons
 * also get their font size by family. showErrorBox and askYesNo each show a box, run its own loop
 * until it is closed, and then hide it.
 */
#include "widgets.h"

#include <cstring>

#include <emessagebox.h>
#include <gettext.h>

void setWidgetFont(eWidget *widget)
{
    gFont font = widget->getFont();
    // Any other font family keeps the size it already had.
    if (strcmp(font.family.c_str(), "Blue.Regular") == 0)
        font.pointSize = 24;
    else if (strcmp(font.family.c_str(), "Nimbus") == 0)
        font.pointSize = 16;
    widget->setFont(font);
}

eLabel *makeLabel(eWidget *parent, int x, int y, int width, int height, const char *text)
{
    eLabel *label = new eLabel(parent, 0, 0, "eLabel");
    label->move(ePoint(x, y));
    label->resize(eSize(width, height));
    label->setText(text);
    label->loadDeco();
    setWidgetFont(label);
    return label;
}

eButton *makeButton(eWidget *parent, int x, int y, const char *text, const char *colour)
{
    eButton *button = new eButton(parent, 0, 1, "eButton");
    button->setText(text);
    button->move(ePoint(x, y));
    button->resize(eSize(110, 30));
    button->setShortcut(colour);
    button->setShortcutPixmap(colour);
    button->loadDeco();
    setWidgetFont(button);
    return button;
}

eStatusBar *makeStatusBar(eWidget *parent)
{
    eStatusBar *bar = new eStatusBar(parent, "eStatusBar");
    bar->setFlags(eStatusBar::boxFlags);
    // The bar is placed from parent's client size at the time of the call, so parent must already
    // have its final size.
    bar->move(ePoint(0, parent->getClientSize().height() - 30));
    bar->resize(eSize(parent->getClientSize().width(), 30));
    bar->loadDeco();
    return bar;
}

void showErrorBox(const eString &text)
{
    eMessageBox box(text, _("Error!"), eMessageBox::btOK | eMessageBox::iconError,
                    eMessageBox::btOK, 0);
    box.show();
    box.exec();
    box.hide();
}

bool askYesNo(const eString &question, const eString &title)
{
    // The default named is OK, which this box does not show, so the focus starts on Yes.
    eMessageBox box(question, title,
                    eMessageBox::btYes | eMessageBox::btNo | eMessageBox::iconQuestion,
                    eMessageBox::btOK, 0);
    box.show();
    const int answer = box.exec();
    box.hide();
    // Any other result of exec counts as No.
    return answer == eMessageBox::btYes;
}
