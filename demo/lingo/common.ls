-- Handlers every room shares (each movie's main script begins with these).

-- The paw cursor over things that react to a click, the grabbing paw while dragging.
on pawCursor
  return [the number of member "paw", the number of member "pawMask"]
end

on grabCursor
  return [the number of member "grab", the number of member "grabMask"]
end

on pointAt channels
  set paw = pawCursor()
  repeat with channel in channels
    set the cursor of sprite channel to paw
  end repeat
end

-- The line of text at the bottom of a room.
on say what
  put what into field "message"
end

on openSatchel
  open window "satchel"
  set the modal of window "satchel" to TRUE
end

on stopActors
  set the actorList = []
end
