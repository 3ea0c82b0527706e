-- The satchel, a movie of its own in a modal window over the room.
on startMovie
  put gCatName & "'s satchel" into field "satchelTitle"
  set the visible of sprite 4 to gHasLamp
  put "Click a thing to look at it." into field "note"
  pointAt [3, 4, 6]
end
