#pragma once

#include <QString>

// The merchant's receipt print preferences, handed to the receipt composer with each receipt.
struct ReceiptOptions {
    QString merchantName; // receipt title; callers put the store name in when the setting is blank
    QString header;
    QString footer;
    QString customAdvert;
    QString bottomPhotoPath;
    QString afterPhotoText;
    QString logoPath;
    int paperWidthMm = 58; // 80 selects 80 mm paper, anything else 58 mm
    bool merchantCopy = false;
    bool customerCopy = false;
    bool barcodeEnabled = false;
    bool signatureLineEnabled = false;
    bool forcePrint = false; // a manual print: the merchant copy even when no copy is enabled
};
