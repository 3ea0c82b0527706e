on enterFrame
  say("Hooray! The lighthouse shines again. Thank you, " & gCatName & "!")
end

on exitFrame
  go to the frame
end
