-- Entering the quay (its score transition plays here).
on enterFrame
  startGulls
  pointAt [3, 4, 5, 6, 7, 8]
  if gHasLamp then
    say("Well done, " & gCatName & "! Now carry the lamp up to the lighthouse.")
  else
    say("Hello, " & gCatName & "! The lighthouse is dark tonight. Where can its lamp be?")
  end if
end
