-- Arriving from the story (frame 1) the note asks for the name afresh.
on startMovie
  if the frame = 1 then put EMPTY into field "nameEntry"
end

on stopMovie
  stopActors
end

-- Two gulls circle over the quay while Mog is there.
on startGulls
  if count(the actorList) > 0 then exit
  set actors = []
  add actors, new(script "Drifter", 3, 5, -30, 670, ["gullUp", "gullDown"], TRUE)
  add actors, new(script "Drifter", 4, 3, -30, 670, ["gullDown", "gullUp"], TRUE)
  set the actorList = actors
end

-- The name typed into the field becomes the cat's name for the rest of the game.
on acceptName
  set name = field "nameEntry"
  if name <> EMPTY then set gCatName = name
  go to frame "quay"
end
