#pragma once

#include <QJsonArray>
#include <QJsonDocument>

// Payment orders of one business day: paid, refunded with and without an amount, pending,
// discounted, a fixed fee, three channels and a 1-cent order.
inline QJsonArray assistantPaymentFixture()
{
    return QJsonDocument::fromJson(R"([
        {"id": 1, "amount": 100, "couponAmount": 5, "fee": 0.6, "status": 1, "payType": "wechat"},
        {"id": 2, "amount": 50, "refundAmount": 20, "fee": 0.3, "status": 2, "payType": "alipay"},
        {"id": 3, "amount": 8, "status": "REFUNDED", "payType": "微信支付"},
        {"id": 4, "amount": 30, "status": 0, "payType": "wechat"},
        {"id": 5, "amount": 12, "status": "WAIT_PAY", "payType": "alipay"},
        {"id": 6, "amountCents": 1, "status": 1, "payType": "wx"},
        {"id": 7, "amount": 10, "FixedFee": null, "fee": 0.6, "status": 1, "payType": "unionpay"},
        {"id": 8, "amount": 3, "couponAmount": 5, "status": 1, "payType": "alipay"},
        7
    ])")
        .array();
}

// Group-buy verification records: Meituan by type, Douyin by source, a revoked and a refunded
// one, one without a platform and an element that is no record.
inline QJsonArray assistantGroupFixture()
{
    return QJsonDocument::fromJson(R"([
        {"Id": 1, "Type": 1, "OrderAmount": 30, "PayAmount": 28, "Mdiscount": 1, "Pdiscount": 1},
        {"Id": 2, "source": "DOUYIN", "OrderAmount": 10, "Mdiscount": 2},
        {"Id": 3, "Type": 1, "OrderAmount": 0.01, "PayAmount": 0.01},
        {"Id": 4, "Type": 1, "OrderAmount": 99, "Status": 1},
        {"Id": 5, "source": "douyin", "OrderAmount": 50, "StatusStr": "已退款"},
        {"Id": 6, "OrderAmount": 5, "PayAmount": 4},
        "x"
    ])")
        .array();
}
