// Parameter sets: the second base of every model, through which the GUI's
// generic model views list a model's tunable parameters and send edited
// values back as member updates. For now the set holds nothing; the
// descriptors, getters and logging operations are added with the model
// parameter editors.
#pragma once

class ParamSet {
public:
    ParamSet() = default;
    virtual ~ParamSet() = default;
    ParamSet(const ParamSet&) = delete;
    ParamSet& operator=(const ParamSet&) = delete;
};
