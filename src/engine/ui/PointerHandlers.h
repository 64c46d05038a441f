#pragma once
// The pointer events a component can handle: derive from the handler and
// the event system calls it on the nearest object up the parent chain that
// has an active, enabled component handling that event.
#include "engine/ui/PointerEventData.h"

namespace engine {

struct PointerEnterHandler { virtual ~PointerEnterHandler() = default; virtual void OnPointerEnter(PointerEventData& e) = 0; };
struct PointerExitHandler { virtual ~PointerExitHandler() = default; virtual void OnPointerExit(PointerEventData& e) = 0; };
struct PointerDownHandler { virtual ~PointerDownHandler() = default; virtual void OnPointerDown(PointerEventData& e) = 0; };
struct PointerUpHandler { virtual ~PointerUpHandler() = default; virtual void OnPointerUp(PointerEventData& e) = 0; };
struct PointerClickHandler { virtual ~PointerClickHandler() = default; virtual void OnPointerClick(PointerEventData& e) = 0; };
struct InitializePotentialDragHandler {
    virtual ~InitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
struct BeginDragHandler { virtual ~BeginDragHandler() = default; virtual void OnBeginDrag(PointerEventData& e) = 0; };
struct DragHandler { virtual ~DragHandler() = default; virtual void OnDrag(PointerEventData& e) = 0; };
struct EndDragHandler { virtual ~EndDragHandler() = default; virtual void OnEndDrag(PointerEventData& e) = 0; };
struct DropHandler { virtual ~DropHandler() = default; virtual void OnDrop(PointerEventData& e) = 0; };
struct ScrollHandler { virtual ~ScrollHandler() = default; virtual void OnScroll(PointerEventData& e) = 0; };

}  // namespace engine
