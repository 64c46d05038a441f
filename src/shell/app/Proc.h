#pragma once
// One stage of the client (start-up steps, then the game's own states): a name
// and four operations the procedure controller calls.
#include <any>
#include <string>
#include <vector>

// The extra arguments of a procedure request, handed to onBegin.
using ProcParams = std::vector<std::any>;

class Proc {
public:
    virtual ~Proc() = default;
    // The procedure's name; by default its class name.
    virtual std::string type() const { return className_; }
    virtual void process() = 0;
    virtual void fixedUpdate() = 0;
    virtual void onBegin(const ProcParams& additionalParams) = 0;
    virtual void onEnd() = 0;

protected:
    explicit Proc(std::string className) : className_(std::move(className)) {}

private:
    std::string className_;
};
