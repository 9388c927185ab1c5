#pragma once
// The publishing window: one button that mirrors the users folder to the
// user's own folder of the remote file store (pagewright/project/
// Publishing.h), with the run's status and byte counts in two labels.
//
// A click disables the button and queues the run, so the handler returns
// first. Closing the window stops the run at its next stop point; the run
// holds its own reference to the proxy, and its texts then go nowhere.

#include "platform/Object.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace pagewright {
class pFTPClient;
}
namespace pagewright::project {
struct PublishControl;
class PublishStore;
}

namespace pagewright::shell {

class frmPublish : public QDialog {
    Q_OBJECT
public:
    // The proxy a run uses; by default a new pFTPClient over the program's
    // file-store library, started on the users folder and the server host.
    using StoreMaker = std::function<pw::Ref<project::PublishStore>(const QString& usersPath)>;
    static void setStoreMakerForTests(StoreMaker maker);

    explicit frmPublish(QWidget* parent = nullptr);
    ~frmPublish() override;

    QLabel* lbTip() const { return lbTip_; }
    QLabel* lbLen() const { return lbLen_; }
    QPushButton* cmdPublish() const { return cmdPublish_; }
    bool Running() const;

    void cmdPublish_Click();
    void RunPublish();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Unload();

    QLabel* lbTip_ = nullptr;
    QLabel* lbLen_ = nullptr;
    QPushButton* cmdPublish_ = nullptr;
    pw::Ref<project::PublishStore> proxy_;
    std::shared_ptr<project::PublishControl> control_;
    bool skinned_ = false, unloaded_ = false;
};

// The publish tool's window: a new one each time, modal, without an owner.
void showPublishWindow();

}  // namespace pagewright::shell
