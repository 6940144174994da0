// Where the settings find the manager's two models: the project model and
// the external model. The manager installs itself as the provider; tests
// install their own. No provider means no models.
#pragma once

class TClasslist;

class TModelListProvider {
public:
    virtual ~TModelListProvider() = default;
    virtual TClasslist* ProjectModel() const = 0;
    virtual TClasslist* ExternalModel() const = 0;
};

// The provider in use, or nil. Main thread.
TModelListProvider* ModelListProvider();
// Installs a provider (not owned); nil removes it.
void SetModelListProvider(TModelListProvider* Provider);

