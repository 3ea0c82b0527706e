-- The plank slides along the ledge (sprite 4) while the button is held; dropped over the water
-- (sprite 5) it bridges the gap.
on mouseDown
  if gPlankPlaced then exit
  cursor grabCursor()
  puppetSound 2, "scrape"
  set grip = the locH of sprite 6 - the mouseH
  repeat while the stillDown
    set the locH of sprite 6 to constrainH(4, the mouseH + grip)
    updateStage
  end repeat
  cursor 0
  if sprite 6 intersects 5 then
    layPlank
    puppetSound 2, "chime"
    say("The plank bridges the gap! Now " & gCatName & " can cross.")
  else
    say("Not far enough. Slide the plank right over the water.")
  end if
end

-- The release ends the slide above; it is no click on the cove.
on mouseUp
  nothing
end
