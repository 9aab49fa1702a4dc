#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/HostApi.h"
#include "host/ProjectObjects.h"

// A node of an in-memory tree: children in order and one data object, which the
// node does not own (it belongs to a table or to the tree's owner).
class HOST_API TIoMemNode {
public:
    explicit TIoMemNode(TIoObject* data = nullptr, TIoMemNode* parent = nullptr)
        : Data(data), Parent(parent) {}
    virtual ~TIoMemNode() = default;

    int GetCount() const { return static_cast<int>(Children.size()); }
    TIoMemNode* GetItem(int index) const { return Children.at(static_cast<size_t>(index)).get(); }
    TIoMemNode* AddChild(TIoObject* data);
    void Clear() { Children.clear(); }

    TIoObject* Data;
    TIoMemNode* Parent;

private:
    std::vector<std::unique_ptr<TIoMemNode>> Children;
};

// An in-memory tree: its top-level nodes in order.
class HOST_API TIoMemTree {
public:
    virtual ~TIoMemTree() = default;
    int GetCount() const { return Root.GetCount(); }
    TIoMemNode* GetItem(int index) const { return Root.GetItem(index); }
    TIoMemNode* Add(TIoObject* data) { return Root.AddChild(data); }
    void Clear() { Root.Clear(); }

private:
    TIoMemNode Root;
};

// The cost tree of the cost-summary module; node data are TCalcItem objects.
class HOST_API TCalcTree : public TIoMemTree {
public:
    // Brings the tree up to date before it is read; the owner installs how.
    virtual void RefreshNodeList() {
        if (OnRefresh) OnRefresh(*this);
    }
    std::function<void(TCalcTree&)> OnRefresh;
};

// The price summary of a document, looked up by cost code.
class HOST_API TPriceSumTree {
public:
    virtual ~TPriceSumTree() = default;
    // amount is left untouched (callers preset 0) when the summary has no such code.
    virtual bool FindCode(const std::string& code, double& amount) const;
    std::map<std::string, double> Amounts;
};
