#pragma once
#include <functional>
#include <memory>
#include <string>

#include "records/DescriptionFormIntf.h"
#include "records/InfoTreeManIntf.h"
#include "records/TechNormManIntf.h"

class TInfoMan;

namespace platform {
class TTreeList;
}  // namespace platform

// Long work of the records manager (opening a document): the window shows that it is busy
// for the life of the object, which hears how many of the announced steps are done.
class TLongWork {
public:
    virtual ~TLongWork() = default;
    virtual void Step(int done) = 0;
};

// How the records manager reaches the layers above it: the tree managers, the indicator
// manager and the compile-description window it creates and owns, and the calls into the
// window layer. The module passes the real ones; a missing factory leaves that member
// absent, and the operations that need it do nothing.
struct InfoManFactories {
    std::function<std::unique_ptr<InfoTreeManIntf>(TInfoMan& owner)> CreateTreeMan;
    std::function<std::unique_ptr<TechNormManIntf>(TInfoMan& owner)> CreateTechNormMan;
    std::function<std::unique_ptr<DescriptionFormIntf>()> CreateDescriptionForm;

    // The message window (text, caption) and the information box of the window layer.
    std::function<void(const std::string& text, const std::string& caption)> ShowMessageText;
    std::function<void(const std::string& text)> ShowMessage;
    // The window's flag editing, passed through from the tree managers (tree list).
    std::function<void(platform::TTreeList* treeList)> BeginFlagEdit;
    std::function<void(platform::TTreeList* treeList, bool& accept)> EndFlagEdit;
    // The window's busy indication for long work of that many steps.
    std::function<std::unique_ptr<TLongWork>(const std::string& caption, int steps)> BeginLongWork;
};
