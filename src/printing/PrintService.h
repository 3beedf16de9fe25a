#pragma once

#include <QString>

// Prints one receipt script (the receipt text with its "__" directive lines).
class PrintService {
public:
    virtual ~PrintService() = default;

    // True when the script was printed (or kept); false for a blank script or a failed print.
    // May block the calling thread until the whole script has been handled.
    virtual bool print(const QString& script) = 0;
};
