-- The lamp room at the top of the lighthouse. Night falls as Mog comes in (the palette channel of
-- the first frame); the lamp puts it right.
on startMovie
  pointAt [5]
  say("The lamp room is dark and cold. Put the lamp back, " & gCatName & "!")
end
