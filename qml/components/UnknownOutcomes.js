.pragma library

// What the quit questions name as in doubt: the collect tab's payment and the counter sale, each
// with its amount, as one phrase ("有一笔 X 元的收款结果未知，有一笔 Y 元的商品收款结果未知"); empty
// while every outcome is known. Either controller may be null.
function text(payment, groupBuy) {
    const parts = []
    const collect = payment ? String(payment.unknownPaymentText || "") : ""
    if (collect.length > 0)
        parts.push(collect)
    const counter = groupBuy ? String(groupBuy.zelRetailUnknownPaymentText || "") : ""
    if (counter.length > 0)
        parts.push(counter)
    return parts.join("，")
}
