// What the exception class needs of the table registry: the translated texts
// of the error rows and the reload of the table definitions (code 13). The
// registry implements it; foundation never sees the store.
#pragma once

#include <string>
#include <string_view>

class ITranslationSource {
 public:
  virtual ~ITranslationSource() = default;

  // True once the translation table is in the store.
  virtual bool TranslationTableExists() const = 0;
  // Text "t" of the translation row `key` in the current language; empty when missing.
  virtual std::string TranslationText(std::string_view key) const = 0;
  // Forgets the stamps of the table definitions and translations, pulls them
  // again (waiting for the pull) and reloads the column definitions.
  virtual void RefreshDefinitions() = 0;
};

// The registry that exceptions raised without one translate through; set by
// the data module on the main thread once the registry exists, null after it is freed.
void SetDefaultTranslationSource(ITranslationSource* source);
ITranslationSource* DefaultTranslationSource();

// Installs a default source for its own lifetime: the source is withdrawn again
// when the scope ends, also when its owner's constructor fails half-way.
class TTranslationSourceScope {
 public:
  TTranslationSourceScope() = default;
  TTranslationSourceScope(const TTranslationSourceScope&) = delete;
  TTranslationSourceScope& operator=(const TTranslationSourceScope&) = delete;
  ~TTranslationSourceScope() { Withdraw(); }
  void Install(ITranslationSource* source) {
    source_ = source;
    SetDefaultTranslationSource(source);
  }
  void Withdraw() {
    if (source_ && DefaultTranslationSource() == source_) SetDefaultTranslationSource(nullptr);
    source_ = nullptr;
  }

 private:
  ITranslationSource* source_ = nullptr;
};
