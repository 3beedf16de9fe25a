/*
 * Pins the crypto helpers to fixed answers, so that data written by one build can still be read by
 * another. The tables feed known input to the key stream, Base64, HMAC and AES-GCM calls and
 * compare exact bytes, mostly with a round trip back to the input. Objects that are used more than
 * once, such as a keyed HMAC, a cipher or a hash stream, are asked again to show that no message
 * leaves state behind for the next. The remaining tests cover refusals, lengths and shared
 * buffers.
 */
#include "core/Crypto.h"

#include <QTest>

// Expected bytes were computed apart from this code (python3 hashlib, checked with openssl dgst).
class tst_Crypto : public QObject {
    Q_OBJECT

private slots:
    void xorKeyStreamKnownAnswers_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("expectedHex");
        // 70 bytes are two full blocks of 32 and 6 bytes of a third, so both the step from block
        // to block and a partly used last block are covered.
        QByteArray counting;
        for (int i = 0; i < 70; ++i)
            counting.append(char(i));
        QTest::newRow("three blocks") << counting << QByteArray("norvaly-key")
                                      << QByteArray("f71205751c90f594c85d8ec4caac806dde6d29774e71f7dd5015e981062bc6d0"
                                                    "307b8eaef4c758089cfb74a9629473d89f6a8b833293bf6afbb1eb6d67db685d"
                                                    "9e2b03eafb95");
        // The stream runs over UTF-8 bytes, not characters: four characters of 3 bytes, a space,
        // six ASCII characters and one more of 3 bytes make 22 bytes, which is also the length of
        // the expected result.
        QTest::newRow("chinese, empty key") << QStringLiteral("收款成功 100.00元").toUtf8() << QByteArray()
                                            << QByteArray("b9785d80537689b049b7f2f34d585c49ecebf2dc58cd");
        QByteArray key32;
        for (int i = 0; i < 32; ++i)
            key32.append(char(i));
        QTest::newRow("32-byte key") << QByteArray("hello world") << key32 << QByteArray("842a9e63ea71ab0f80c867");
    }

    void xorKeyStreamKnownAnswers()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, expectedHex);
        // Kept for the comparison after the call: the result must be a new array, with both
        // arguments left as they were.
        const QByteArray dataBefore = data;
        const QByteArray keyBefore = key;
        const QByteArray cipher = xorKeyStream(data, key);
        QCOMPARE(cipher.toHex(), expectedHex);
        QCOMPARE(data, dataBefore);
        QCOMPARE(key, keyBefore);
        // The same call decrypts.
        QCOMPARE(xorKeyStream(cipher, key), data);
    }

    void xorKeyStreamOfNothingIsNothing()
    {
        QVERIFY(xorKeyStream(QByteArray(), QByteArray("key")).isEmpty());
        // The output is as long as the input, with no header or padding, even when the key is a
        // single byte.
        QCOMPARE(xorKeyStream(QByteArray(1000, 'x'), QByteArray("k")).size(), 1000);
    }

    void base64UrlWritesNoPaddingAndReadsLeniently_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain") << QByteArray("AAECAw") << QByteArray::fromHex("00010203");
        QTest::newRow("padding accepted") << QByteArray("AAECAw==") << QByteArray::fromHex("00010203");
        // The two characters in which the URL alphabet differs from the standard one: '-' is 62
        // and '_' is 63, so the four characters give the 24 bits fb ff bf.
        QTest::newRow("url alphabet") << QByteArray("-_-_") << QByteArray::fromHex("fbffbf");
        QTest::newRow("foreign characters skipped") << QByteArray("AA E*C\nAw") << QByteArray::fromHex("00010203");
        // '+' and '/' are dropped like any foreign character and not read as 62 and 63. What is
        // left, "AAEC", is 4 characters and so 3 bytes.
        QTest::newRow("standard alphabet skipped") << QByteArray("AA+/EC") << QByteArray::fromHex("000102");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void base64UrlWritesNoPaddingAndReadsLeniently()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(fromBase64Url(text), bytes);
        // Only the round trip is compared, not the written text with the input text: several rows
        // hold padding or foreign characters that the writer does not reproduce.
        const QByteArray written = toBase64Url(bytes);
        QVERIFY(!written.contains('='));
        QCOMPARE(fromBase64Url(written), bytes);
    }

    void randomBytesHaveTheAskedLengthAndVary()
    {
        const QByteArray a = secureRandomBytes(16);
        // Two honest draws of 16 bytes are equal with a chance of 1 in 2^128, so the comparison
        // below does not fail by accident.
        const QByteArray b = secureRandomBytes(16);
        QCOMPARE(a.size(), 16);
        QVERIFY(a != b);
        QVERIFY(secureRandomBytes(0).isEmpty());
    }

    void hmacSha256KnownAnswers_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("hex");
        // RFC 4231 test cases 1 and 2, and a key longer than the block size (test case 6).
        QTest::newRow("rfc4231 case 1") << QByteArray(20, '\x0b') << QByteArray("Hi There")
                                        << QByteArray(
                                               "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
        QTest::newRow("rfc4231 case 2") << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                                        << QByteArray(
                                               "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
        // python3: hmac.new(b"", b"message", hashlib.sha256).hexdigest()
        QTest::newRow("empty key") << QByteArray() << QByteArray("message")
                                   << QByteArray("eb08c1f56d5ddee07f7bdf80468083da06b64cf4fac64fe3a90883df5feacae4");
        // 131 bytes exceed the 64-byte block of SHA-256, so HMAC must first hash the key down to
        // 32 bytes. The shorter keys in the other rows never take that path.
        QTest::newRow("rfc4231 case 6") << QByteArray(131, '\xaa')
                                        << QByteArray("Test Using Larger Than Block-Size Key - Hash Key First")
                                        << QByteArray(
                                               "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
    }

    void hmacSha256KnownAnswers()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, hex);
        QCOMPARE(hmacSha256Hex(key, message), hex);
        QCOMPARE(hmacSha256(key, message).toHex(), hex);
        // The keyed form gives the same for every message it is asked, not only the first.
        const HmacSha256 keyed(key);
        QCOMPARE(keyed.mac(message).toHex(), hex);
        // A different message between two equal ones: if mac() carried anything over from one call
        // to the next, this result or the repeat below would differ from the one-shot function.
        QCOMPARE(keyed.mac(QByteArray("another message")), hmacSha256(key, QByteArray("another message")));
        QCOMPARE(keyed.mac(message).toHex(), hex);
    }

    void cryptoRandomBytesHaveTheAskedLengthAndVary()
    {
        const std::optional<QByteArray> a = cryptoRandomBytes(32);
        const std::optional<QByteArray> b = cryptoRandomBytes(32);
        QVERIFY(a && b);
        QCOMPARE(a->size(), 32);
        QVERIFY(*a != *b);
        // Asking for nothing succeeds with an empty array. It must not look like a failed draw,
        // which is an optional without a value.
        QCOMPARE(cryptoRandomBytes(0), std::optional<QByteArray>(QByteArray()));
    }

    void wipeBytesLeavesOtherCopiesAlone()
    {
        const QByteArray original("identity key");
        // QByteArray shares its buffer between copies until one is written to, so at this point
        // both names refer to the same bytes. Wiping must detach first or leave a shared buffer
        // alone, otherwise the original would be zeroed as well.
        QByteArray copy = original;
        wipeBytes(copy);
        QVERIFY(copy.isEmpty());
        QCOMPARE(original, QByteArray("identity key"));
    }

    // The published GCM test vectors, cases 13 and 16 (AES-256), confirmed with python3-cryptography.
    void aes256GcmKnownAnswers_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("nonce");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("aad");
        QTest::addColumn<QByteArray>("cipherHex");
        QTest::addColumn<QByteArray>("tagHex");
        // With no plaintext and no associated data the 16-byte tag is the whole output.
        QTest::newRow("case 13, nothing to encrypt")
            << QByteArray(32, '\0') << QByteArray(12, '\0') << QByteArray() << QByteArray() << QByteArray()
            << QByteArray("530f8afbc74536b9a963b4f1c4cb738b");
        const QByteArray key = QByteArray::fromHex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
        // Neither length is a multiple of the 16-byte AES block: 60 bytes of plaintext are three
        // blocks and 12 bytes, and 20 bytes of associated data are one block and 4. Both partial
        // blocks have to be padded correctly for the tag to match.
        QTest::newRow("case 16, with associated data")
            << key << QByteArray::fromHex("cafebabefacedbaddecaf888")
            << QByteArray::fromHex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532f"
                                   "cf0e2449a6b525b16aedf5aa0de657ba637b39")
            << QByteArray::fromHex("feedfacedeadbeeffeedfacedeadbeefabaddad2")
            << QByteArray("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b10"
                          "56828838c5f61e6393ba7a0abcc9f662")
            << QByteArray("76fc6ece0f4e1768cddf8853bb2d551b");
    }

    void aes256GcmKnownAnswers()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, nonce);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, aad);
        QFETCH(QByteArray, cipherHex);
        QFETCH(QByteArray, tagHex);
        const Aes256Gcm cipher(key);
        QVERIFY(cipher.isValid());
        // Twice through the same object: the key schedule is reused and each message starts afresh.
        for (int round = 0; round < 2; ++round) {
            const std::optional<Aes256Gcm::Sealed> sealed = cipher.encrypt(nonce, plain, aad);
            QVERIFY(sealed);
            QCOMPARE(sealed->cipherText.toHex(), cipherHex);
            QCOMPARE(sealed->tag.toHex(), tagHex);
            // For the row without plaintext this must be an optional holding an empty array.
            // Callers tell a refusal from an empty message only by whether there is a value.
            QCOMPARE(cipher.decrypt(nonce, sealed->cipherText, sealed->tag, aad), std::optional<QByteArray>(plain));
        }
    }

    void aes256GcmRefusesEveryChange()
    {
        const QByteArray key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
        const QByteArray nonce = QByteArray::fromHex("101112131415161718191a1b");
        const QByteArray aad = QByteArray(64, 'a');
        const Aes256Gcm cipher(key);
        const std::optional<Aes256Gcm::Sealed> sealed = cipher.encrypt(nonce, QByteArray("{\"id\":\"42\"}"), aad);
        QVERIFY(sealed);
        QVERIFY(cipher.decrypt(nonce, sealed->cipherText, sealed->tag, aad));

        // Takes the bytes by value, so the sealed message stays intact for the next check.
        // Flipping the lowest bit of one byte is the smallest change there is.
        const auto flipped = [](QByteArray bytes, int at) {
            bytes[at] = char(bytes.at(at) ^ 0x01);
            return bytes;
        };
        // Index 11 is the last byte of the 12-byte nonce, and 15 below is the last of the 16-byte
        // tag, so a comparison that stopped short of the end would show up here.
        QVERIFY(!cipher.decrypt(flipped(nonce, 11), sealed->cipherText, sealed->tag, aad));
        QVERIFY(!cipher.decrypt(nonce, flipped(sealed->cipherText, 0), sealed->tag, aad));
        QVERIFY(!cipher.decrypt(nonce, sealed->cipherText, flipped(sealed->tag, 15), aad));
        // The associated data is not part of the sealed output, but the tag covers it: the right
        // key and an untouched message are still refused when it differs.
        QVERIFY(!cipher.decrypt(nonce, sealed->cipherText, sealed->tag, QByteArray(64, 'b')));
        QVERIFY(!Aes256Gcm(flipped(key, 0)).decrypt(nonce, sealed->cipherText, sealed->tag, aad));
        // The same object still opens what it sealed after the refusals.
        QVERIFY(cipher.decrypt(nonce, sealed->cipherText, sealed->tag, aad));

        // The key must be exactly 32 bytes: 31 and 33 both leave an object that reports itself
        // invalid, neither padding nor cutting the key. Such an object then refuses to encrypt, as
        // a good one does with an 11-byte nonce.
        QVERIFY(!Aes256Gcm(key.left(31)).isValid());
        QVERIFY(!Aes256Gcm(key + 'x').isValid());
        QVERIFY(!Aes256Gcm(key.left(31)).encrypt(nonce, "x", aad));
        QVERIFY(!cipher.encrypt(nonce.left(11), "x", aad));
    }

    // Known answers (FIPS 180-2), fed whole, in uneven pieces, and again after a reset.
    void sha256StreamKnownAnswers()
    {
        const QByteArray abc = QByteArrayLiteral("abc");
        const QByteArray abcHex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
        const QByteArray million(1000000, 'a');
        const QByteArray millionHex = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";

        Sha256Stream stream;
        // A stream that was fed nothing gives the digest of the empty message. Each result() is
        // followed by reset() before new data goes in.
        QCOMPARE(
            stream.result().toHex(), QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
        stream.reset();
        stream.addData(abc);
        QCOMPARE(stream.result().toHex(), abcHex);
        stream.reset();
        // The pieces grow as 1, 4, 13, 40, 121 and so on, so the running total (1, 5, 18, 58, 179)
        // crosses the 64-byte hash blocks at uneven places. The offset moves on by the old piece
        // before the next size is worked out, and std::min cuts the last piece at the end of the
        // data.
        for (qsizetype at = 0, piece = 1; at < million.size(); at += piece, piece = piece * 3 + 1)
            stream.addData(million.constData() + at, std::min(piece, million.size() - at));
        QCOMPARE(stream.result().toHex(), millionHex);
        QCOMPARE(sha256Digest(million).toHex(), millionHex);
    }

    // A stream continued from another's state hashes as if it had been fed the other's data, in
    // place of whatever it held; one continued from a stream not fed yet starts empty.
    void sha256StreamContinuesFromAnother_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("heldBefore");
        QTest::newRow("fresh copy") << QByteArray("ab") << QByteArray();
        QTest::newRow("copy over a fed stream") << QByteArray("ab") << QByteArray("zzz");
        QTest::newRow("from a stream not fed") << QByteArray() << QByteArray();
        QTest::newRow("from a stream not fed, over a fed one") << QByteArray() << QByteArray("zzz");
    }

    void sha256StreamContinuesFromAnother()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, heldBefore);
        Sha256Stream source;
        // An empty value means that addData is not called at all, so the source is really unfed
        // and has not merely been given zero bytes.
        if (!before.isEmpty())
            source.addData(before);
        Sha256Stream copy;
        if (!heldBefore.isEmpty())
            copy.addData(heldBefore);
        copy.copyStateFrom(source);
        copy.addData(QByteArrayLiteral("c"));
        // "ab" continued with "c" must hash as "abc". Any "zzz" left over from before the copy
        // would change the digest.
        QCOMPARE(copy.result(), sha256Digest(before + "c"));
        // The source goes on from its own state.
        source.addData(QByteArrayLiteral("d"));
        // The expected text is "abd" and not "abcd": the "c" fed to the copy must not reach the
        // source, so the two share no state after the copy.
        QCOMPARE(source.result(), sha256Digest(before + "d"));
    }
};

QTEST_GUILESS_MAIN(tst_Crypto)
#include "tst_Crypto.moc"
