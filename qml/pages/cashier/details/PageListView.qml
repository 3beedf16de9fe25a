import QtQuick
import MerloApp

// A list of a cashier page screen. Its delegates reach the page as
// `(ListView.view as PageListView).page`: in Qt 6.4 a delegate has no checked way to the ids
// around its list.
ListView {
    required property CashierPage page
}
