#pragma once
#include <string>

class TIoMemNode;

// What the records manager asks of the indicator manager.
class TechNormManIntf {
public:
    virtual ~TechNormManIntf() = default;
    virtual void SetSourceRoot(TIoMemNode* root) = 0;  // not owned
    virtual void Rebuild() = 0;
    virtual void ApplyIndexToAll(const std::string& index) = 0;
};
