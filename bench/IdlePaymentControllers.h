/*
 * Fills two property maps with the values of a station where nothing is being paid and hands their
 * addresses to the QML context, so the object must stay alive while anything in that context reads
 * them.
 */
#pragma once

#include <QQmlContext>
#include <QQmlPropertyMap>

// An idle payment and keypad published under the station's names, so a cashier page
// measured on its own binds its screens without errors.
struct IdlePaymentControllers {
    QQmlPropertyMap payment;
    QQmlPropertyMap cashier;

    explicit IdlePaymentControllers(QQmlContext* context)
    {
        payment.insert(QStringLiteral("stateText"), QStringLiteral("未支付"));
        payment.insert(QStringLiteral("orderId"), 0);
        payment.insert(QStringLiteral("amountCents"), 0);
        // Empty but present: a key that was never inserted would read as undefined in QML.
        for (const char* name :
            { "qrCode", "qrCodeSource", "errorMessage", "terminalsJson", "terminalIdText", "terminalName" })
            payment.insert(QString::fromLatin1(name), QString());
        payment.insert(QStringLiteral("terminalId"), 0);
        payment.insert(QStringLiteral("lakalaMisAvailable"), false);
        payment.insert(QStringLiteral("terminalSelectionRequired"), false);
        cashier.insert(QStringLiteral("amountText"), QStringLiteral("0.00"));
        cashier.insert(QStringLiteral("amountCents"), 0);
        cashier.insert(QStringLiteral("previewAmountCents"), 0);
        cashier.insert(QStringLiteral("errorMessage"), QString());
        // Published after the inserts, so a binding finds its keys from the start.
        context->setContextProperty(QStringLiteral("paymentController"), &payment);
        context->setContextProperty(QStringLiteral("cashierController"), &cashier);
    }
};
