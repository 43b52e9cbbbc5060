#include "formats/io/SaveFileCommit.h"

#include "formats/io/WriteFailure.h"

#include <QSaveFile>

namespace ka {

bool CommitSaveFile(QSaveFile& file, QString* failure)
{
    const auto fail = [&file, failure]() {
        // Before the cancel: it puts its own words in place of the system's.
        if (failure != nullptr)
            *failure = WriteFailureText(&file, file.fileName());
        return false;
    };
    if (!file.isOpen())
        return fail();
    if (!FlushAll(&file) || file.error() != QFileDevice::NoError) {
        fail();
        file.cancelWriting();
        file.commit(); // removes the new file; the target stays as it was
        return false;
    }
    if (!file.commit())
        return fail();
    return true;
}

} // namespace ka
