// The replies of the online services as their clients read them, after the network layer handed
// over a whole 2xx body. The first byte chooses the reader: 0-13 the online library's parsers for
// that request kind (sign-in, accounts, variants, items, users, account details, changes, uploads
// and deletes), 14 the job-sharing service's verification and share link, 15 the AR service's
// sign-in (its API key at any depth of the JSON) and upload answer. A parser must hand back
// records or nothing, never crash, and its records must be usable (names that become paths are
// checked where they are made into URLs).

#include "docks/online/AugmentProtocol.h"
#include "docks/online/VantryProtocol.h"
#include "docks/online/WarrowNetwork.h"
#include "docks/online/WarrowProtocol.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {
void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

const QStringList kCategories{QStringLiteral("Models"), QStringLiteral("Materials"), QStringLiteral("Environments"),
                              QStringLiteral("Jobs"), QStringLiteral("Unknown")};

void UseItems(const QVector<ka::WebLibraryItem>& items)
{
    // What the dock does with each listed item: its file's address under the server.
    for (const ka::WebLibraryItem& item : items) {
        const QUrl url = ka::WarrowNetwork::FileUrl(QStringLiteral("https://library.example"), QStringLiteral("data"),
                                                    {item.accountId, item.variantId, item.objectId}, QStringLiteral(".mdl"));
        if (url.isValid() && url.host() != QLatin1String("library.example"))
            std::abort(); // a listed name led the address to another host
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(Quiet);
    static int argc = 1;
    static char name[] = "fuzz_online_replies";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] & 15;
    const QByteArray body(reinterpret_cast<const char*>(data + 1), int(size - 1));
    const QString text = ka::WarrowNetwork::Decode(body);
    using ka::WarrowProtocol;
    switch (kind) {
    case 0:
    case 1: {
        const WarrowProtocol::SignIn signIn = WarrowProtocol::ParseSignIn(text);
        UseItems(WarrowProtocol::ParseAccounts(text, signIn.root));
        break;
    }
    case 2:
        UseItems(WarrowProtocol::ParseVariants(text, QStringLiteral("17")));
        break;
    case 3:
    case 4:
    case 5:
        for (const QString& category : kCategories)
            UseItems(WarrowProtocol::ParseItems(text, category));
        break;
    case 6:
    case 7: {
        bool ok = false;
        WarrowProtocol::ParseUsers(text, &ok);
        WarrowProtocol::ParseAccountDetails(text, &ok);
        break;
    }
    case 8:
    case 11:
    case 12:
    case 13:
        WarrowProtocol::ParseChange(kind, text);
        WarrowProtocol::ActionErrorText(text);
        break;
    case 9:
    case 10:
        if (WarrowProtocol::UploadSucceeded(text))
            WarrowProtocol::UploadedObjectId(text);
        if (WarrowProtocol::DeleteSucceeded(text))
            WarrowProtocol::DeletedObjectId(text);
        break;
    case 14: {
        const ka::VantryProtocol::Verification verification = ka::VantryProtocol::ReadVerification(body);
        (void)verification;
        const QUrl link = ka::VantryProtocol::ReadShareLink(body);
        if (!link.isEmpty() && link.scheme() != QLatin1String("http") && link.scheme() != QLatin1String("https"))
            std::abort(); // only web addresses are offered to be opened
        break;
    }
    default:
        ka::AugmentProtocol::FindApiKey(body);
        ka::AugmentProtocol::UploadSucceeded(200, body);
        ka::AugmentProtocol::SafeFileName(text);
        break;
    }
    return 0;
}
