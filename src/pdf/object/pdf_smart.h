// The base of arrays and dictionaries: a container that can carry what others have made from it,
// so that each PDF object is turned into a font, a colour space or a page only once.
#pragma once

#include "pdf/object/pdf_item.h"
#include "runtime/function_ref.h"

namespace veltrip {

class PdfSmart : public PdfItem {
  GCO_CLASS(PdfSmart, PdfItem);

 public:
  // The companion is a cache, owned by the container. It may borrow any object of the document:
  // when the document trims its cache between pages, it drops all companions before any object.
  Generic* GetCompanion() const { return companion_.get(); }
  // Null when the companion is of another class: a file can use one object in two roles.
  template <typename T>
  T* GetCompanion() const {
    return Cast<T>(companion_.get());
  }
  void SetCompanion(Ref<Generic> companion) { companion_ = std::move(companion); }

  // The wrapper has state of its own (a page, a layer), so it is never dropped or replaced, and it
  // keeps its container loaded. Null when the container already has a wrapper of another class.
  template <typename T, typename... Args>
  T* GetOrMakeWrapper(Args&&... args) {
    if (!wrapper_) {
      Keep();
      Ref<T> wrapper = Make<T>(std::forward<Args>(args)...);
      if (!wrapper_) wrapper_ = std::move(wrapper);  // its constructor may have come back here
    }
    return GetWrapper<T>();
  }
  template <typename T>
  T* GetWrapper() const {
    return Cast<T>(wrapper_.get());
  }

  // Lets go of the wrapper and of the keeping that came with it, so that the container may be
  // unloaded: for a numbered container that nothing else keeps, whose wrapper nobody holds.
  void DropWrapper() {
    wrapper_ = nullptr;
    Set(kKept, false);
  }

  // These act on this container and on the direct containers inside it.
  void DropCompanions();
  void DropCompanionsAndWrappers();

 protected:
  using PdfItem::PdfItem;

  // Readies an object to be stored here, and answers what to store.
  Ref<PdfItem> Adopt(PdfItem& object);
  // Forgets an element that is no longer stored here, but may live on elsewhere.
  void Disown(PdfItem* element);
  virtual void ForEachElement(FunctionRef<void(PdfItem&)> visit) = 0;
  void PurgeAt(int depth) override;

 private:
  void ForEachContainer(void (*visit)(PdfSmart&));

  Ref<Generic> companion_;
  Ref<Generic> wrapper_;
};

}  // namespace veltrip
