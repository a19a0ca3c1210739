// A window placed as the radio's main window, with a chooser across its top holding rows
// "Station 0" to "Station N-1": the shape in which long lists are tried.
#ifndef QUENLORA_TESTS_CHOOSER_WINDOW_H
#define QUENLORA_TESTS_CHOOSER_WINDOW_H

#include <string>

#include "ecombobox.h"
#include "ewindow.h"

namespace testing_support
{

inline eComboBox *placeChooserWithRows(eWindow &window, int rows)
{
    window.cmove(ePoint(100, 110));
    window.cresize(eSize(510, 280));
    auto *chooser = new eComboBox(&window, 4, nullptr, 1, "eComboBox");
    chooser->move(ePoint(10, 10));
    chooser->resize(eSize(490, 30));
    for (int i = 0; i < rows; ++i)
        new eListBoxEntryText(chooser, ("Station " + std::to_string(i)).c_str());
    return chooser;
}

} // namespace testing_support

#endif
