on exitFrame
  go to the frame
end

-- A click on nothing in particular.
on mouseUp
  say(gCatName & " sniffs the salty air. The storm has passed.")
end
